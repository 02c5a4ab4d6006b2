// Makes the benchmark's three pictures from nothing but fixed seeds, so that
// anyone can rebuild them: tools/make-assets.sh runs this and writes
// bench/assets/. Same Debian packages, same bytes.
//
//   fur_background.jpg  512 x 512 baseline: soft horizontal streaks, dark at
//                       top and bottom, an orange-yellow and a pale blue band
//   fur_logo.jpg        128 x 128 baseline: a furry ring over "Tuftrun", on black
//                       (the logo is added onto the picture below it)
//   fur_color.jpg       512 x 512 progressive: a greyish mottled surface with
//                       thin dark-red branching veins; it tiles seamlessly
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr float pi = 3.14159265358979f;

// A small generator of our own, so that the pictures do not depend on the C
// library's random numbers.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return uint32_t(state_ >> 32);
    }
    float unit() { return float(next() >> 8) / float(1u << 24); } // [0, 1)
    float range(float low, float high) { return low + (high - low) * unit(); }

private:
    uint64_t state_;
};

// Value noise on a lattice of `period` cells that wraps around, smooth between.
class TileNoise {
public:
    TileNoise(int period, uint64_t seed) : period_(period), values_(size_t(period * period))
    {
        Random random(seed);
        for (float& value : values_)
            value = random.unit();
    }
    // x and y in [0, 1): one tile.
    float at(float x, float y) const
    {
        const float fx = x * float(period_), fy = y * float(period_);
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const float tx = smooth(fx - float(x0)), ty = smooth(fy - float(y0));
        const float a = value(x0, y0), b = value(x0 + 1, y0), c = value(x0, y0 + 1), d = value(x0 + 1, y0 + 1);
        return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
    }

private:
    static float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
    float value(int x, int y) const
    {
        x = ((x % period_) + period_) % period_;
        y = ((y % period_) + period_) % period_;
        return values_[size_t(y * period_ + x)];
    }
    int period_;
    std::vector<float> values_;
};

uint8_t byte(float value) { return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

bool writeJpeg(const QImage& image, const char* path, int quality, bool progressive)
{
    QImageWriter writer(QString::fromUtf8(path), "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.setOptimizedWrite(true);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) {
        std::fprintf(stderr, "make_assets: cannot write %s: %s\n", path, qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

QImage background()
{
    constexpr int size = 512;
    // Streaks: white noise blurred far along x and a little along y.
    Random random(2009);
    std::vector<float> noise(size * size);
    for (float& value : noise)
        value = random.unit();
    std::vector<float> blurred(size * size);
    constexpr int reach = 48;
    for (int y = 0; y < size; ++y) {
        float sum = 0.0f;
        for (int x = -reach; x <= reach; ++x)
            sum += noise[size_t(y * size + std::clamp(x, 0, size - 1))];
        for (int x = 0; x < size; ++x) {
            blurred[size_t(y * size + x)] = sum / float(2 * reach + 1);
            sum += noise[size_t(y * size + std::clamp(x + reach + 1, 0, size - 1))];
            sum -= noise[size_t(y * size + std::clamp(x - reach, 0, size - 1))];
        }
    }
    QImage image(size, size, QImage::Format_RGB888);
    for (int y = 0; y < size; ++y) {
        const float v = (float(y) + 0.5f) / float(size);
        // Dark at the edges, an orange-yellow band above a pale blue one.
        const float edge = std::sin(v * pi);
        const float orange = std::exp(-std::pow((v - 0.36f) / 0.12f, 2.0f));
        const float blue = std::exp(-std::pow((v - 0.64f) / 0.12f, 2.0f));
        uint8_t* line = image.scanLine(y);
        for (int x = 0; x < size; ++x) {
            float streak = 0.0f;
            for (int dy = -2; dy <= 2; ++dy)
                streak += blurred[size_t(std::clamp(y + dy, 0, size - 1) * size + x)];
            streak = (streak / 5.0f - 0.5f) * 9.0f; // contrast of the streaks
            const float light = std::clamp(0.75f + streak, 0.2f, 1.3f) * edge * edge;
            const float r = (0.08f + orange * 0.95f + blue * 0.55f) * light;
            const float g = (0.06f + orange * 0.62f + blue * 0.72f) * light;
            const float b = (0.10f + orange * 0.12f + blue * 0.95f) * light;
            line[x * 3] = byte(r);
            line[x * 3 + 1] = byte(g);
            line[x * 3 + 2] = byte(b);
        }
    }
    return image;
}

QImage logo()
{
    constexpr int size = 128;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring: short strands standing out of an annulus, warm at the root,
    // pale at the tip.
    Random random(1606);
    const QPointF centre(64.0, 50.0);
    for (int i = 0; i < 900; ++i) {
        const float angle = random.range(0.0f, 2.0f * pi);
        const float radius = random.range(24.0f, 36.0f);
        const float lean = random.range(-0.5f, 0.5f);
        const float length = random.range(4.0f, 9.0f);
        const QPointF root(centre.x() + std::cos(angle) * radius, centre.y() + std::sin(angle) * radius * 0.8f);
        const float outward = (radius - 30.0f) / 6.0f; // strands lean away from the ring's middle
        const float direction = angle + lean;
        const QPointF tip(root.x() + std::cos(direction) * length * outward,
                          root.y() + std::sin(direction) * length * outward * 0.8f - length * 0.3f);
        QLinearGradient gradient(root, tip);
        gradient.setColorAt(0.0, QColor(150, 70, 20));
        gradient.setColorAt(1.0, QColor(255, 220, 150));
        painter.setPen(QPen(QBrush(gradient), 1.1));
        painter.drawLine(root, tip);
    }
    QFont font("DejaVu Sans");
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(240, 200, 120));
    painter.drawText(QRect(0, 90, size, 30), Qt::AlignHCenter | Qt::AlignVCenter, "Tuftrun");
    painter.end();
    return image;
}

void vein(QPainter& painter, Random& random, QPointF start, float angle, float width, int depth)
{
    constexpr int size = 512;
    QPointF point = start;
    const int steps = 20 + int(random.next() % 40);
    for (int step = 0; step < steps; ++step) {
        angle += random.range(-0.35f, 0.35f);
        const QPointF next(point.x() + std::cos(angle) * 4.0, point.y() + std::sin(angle) * 4.0);
        painter.setPen(QPen(QColor(95, 12, 14), width, Qt::SolidLine, Qt::RoundCap));
        // Drawn in the nine neighbouring tiles too, so that the picture wraps.
        for (int tx = -1; tx <= 1; ++tx)
            for (int ty = -1; ty <= 1; ++ty)
                painter.drawLine(point + QPointF(tx * size, ty * size), next + QPointF(tx * size, ty * size));
        point = next;
        if (depth < 3 && random.unit() < 0.06f)
            vein(painter, random, point, angle + random.range(0.5f, 1.1f) * (random.unit() < 0.5f ? -1 : 1),
                 std::max(0.6f, width * 0.7f), depth + 1);
        width = std::max(0.6f, width * 0.985f);
    }
}

QImage furColor()
{
    constexpr int size = 512;
    const TileNoise coarse(8, 11), middle(32, 12), fine(128, 13);
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            const float mottle = 0.5f * coarse.at(u, v) + 0.32f * middle.at(u, v) + 0.18f * fine.at(u, v);
            const float grey = 0.38f + 0.42f * mottle;
            line[x] = qRgb(byte(grey * 1.04f), byte(grey * 1.0f), byte(grey * 0.95f));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Random random(74311);
    for (int i = 0; i < 7; ++i)
        vein(painter, random, QPointF(random.range(0, size), random.range(0, size)), random.range(0, 2 * pi),
             random.range(0.9f, 1.5f), 0);
    painter.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv); // fonts for the logo's name
    const std::string out = argv[1];
    const bool ok = writeJpeg(background(), (out + "/fur_background.jpg").c_str(), 85, false) &&
                    writeJpeg(logo(), (out + "/fur_logo.jpg").c_str(), 90, false) &&
                    writeJpeg(furColor(), (out + "/fur_color.jpg").c_str(), 90, true);
    return ok ? 0 : 1;
}
