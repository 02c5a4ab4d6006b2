#pragma once
#include "engine/ov_math.h"

#include <array>
#include <cstdint>

class QOpenGLFunctions_2_0;

namespace Orvane_nsp {

class ovGlStateBackup;

// The OpenGL state the engine changes while it draws, as last set through
// here: capabilities, texture units, program, blending, depth writes,
// shading, polygon mode, viewport, lines, the current colour, vertex arrays,
// buffer bindings and the two matrices. A call that would not change what is
// known makes no OpenGL call at all; the frame sets the same states again and
// again (every material, quad and text line sets all it needs).
//
// What is not known (after attach or invalidate) is set for real the first
// time and known from then on, across frames. Code outside the engine that
// changes GL state in the context must be followed by invalidate().
class ovGlState {
public:
    // The texture units tracked: a material's four and an effect file's pictures.
    static constexpr int textureUnits = 8;
    enum class Cap : uint8_t {
        DepthTest,
        Blend,
        CullFace,
        Lighting,
        AlphaTest,
        LineStipple,
        Multisample,
        Light0, // Light0 + n for light n (up to 8)
        Light7 = Light0 + 7,
        VertexArray, // the client-side arrays
        NormalArray,
        ColorArray,
        TexCoordArray, // of the client active unit
    };

    // Everything becomes unknown: the context was made current anew or
    // foreign code ran in it.
    void attach(QOpenGLFunctions_2_0* gl);
    void invalidate();

    // The setters are inline for the case that costs nothing: the state is
    // known and already in effect (most calls of a frame).
    void setEnabled(Cap cap, bool on)
    {
        if (!unchanged(CapFirst + int(cap), on))
            changeEnabled(cap, on);
    }
    // GL_TEXTURE_2D enabled on `unit` (makes it the active unit).
    void setTexturing(int unit, bool on)
    {
        if (unit < 0 || unit >= textureUnits || !unchanged(Texturing0 + unit, on))
            changeTexturing(unit, on);
    }
    void setActiveTexture(int unit)
    {
        if (!unchanged(ActiveUnit, unit))
            changeActiveTexture(unit);
    }
    // The active unit (asked of OpenGL when not known).
    int activeTexture();
    // Binds `name` to GL_TEXTURE_2D of the active unit.
    void bindTexture(unsigned name);
    // Binds `name` on `unit` (makes it the active unit).
    void bindTexture(int unit, unsigned name)
    {
        if (unit < 0 || unit >= textureUnits || !unchanged(TextureBinding0 + unit, int32_t(name)))
            changeTexture(unit, name);
    }
    void setClientActiveTexture(int unit);
    void useProgram(unsigned program)
    {
        if (!unchanged(Program, int32_t(program)))
            changeProgram(program);
    }
    void setDepthMask(bool on)
    {
        if (!unchanged(DepthMask, on))
            changeDepthMask(on);
    }
    void setBlendFunc(unsigned source, unsigned destination);
    void setShadeModel(unsigned mode);
    void setPolygonMode(unsigned front, unsigned back);
    void setViewport(int x, int y, int width, int height);
    // The viewport is no longer known (set outside the tracker).
    void forgetViewport() { known_ &= ~(uint64_t(0xF) << ViewportX); }
    void setLineWidth(float width);
    void setLineStipple(int factor, unsigned pattern);
    void setColor(float red, float green, float blue, float alpha);
    // The current colour is about to be set between glBegin and glEnd, where
    // nothing may be queried: a backup in effect keeps its value now, and it
    // is unknown afterwards.
    void colorWillChange();
    void bindArrayBuffer(unsigned buffer);
    void bindElementBuffer(unsigned buffer);
    void setMatrixMode(unsigned mode)
    {
        if (!unchanged(MatrixMode, int32_t(mode)))
            changeMatrixMode(mode);
    }
    // Loads `matrix` into the projection or the model-view stack (`mode`)
    // and leaves that stack's mode current.
    void loadMatrix(unsigned mode, const ovMatrix4& matrix);

    // The name is gone (deleted): bindings of it are 0 now, and a new object
    // may get the same name.
    void forgetTexture(unsigned name);
    void forgetProgram(unsigned program);
    void forgetBuffer(unsigned buffer);

    // For tests and checks: the value known for `cap` (-1: not known).
    int knownEnabled(Cap cap) const;
    unsigned knownProgram() const;

private:
    friend class ovGlStateBackup;
    // One int per tracked value; groups set together are neighbours.
    enum Slot : uint8_t {
        CapFirst,
        CapLast = CapFirst + uint8_t(Cap::TexCoordArray),
        Texturing0,
        TextureBinding0 = Texturing0 + textureUnits,
        ActiveUnit = TextureBinding0 + textureUnits,
        ClientActiveUnit,
        Program,
        DepthMask,
        BlendSource,
        BlendDestination,
        ShadeModel,
        PolygonFront,
        PolygonBack,
        MatrixMode,
        ViewportX,
        ViewportY,
        ViewportWidth,
        ViewportHeight,
        LineWidth,
        StippleFactor,
        StipplePattern,
        ColorRed,
        ColorGreen,
        ColorBlue,
        ColorAlpha,
        ArrayBuffer,
        ElementBuffer,
        SlotCount
    };
    static_assert(SlotCount <= 64, "known_ and the backups keep one bit per slot");
    using Values = std::array<int32_t, SlotCount>;

    bool knows(int slot) const { return (known_ >> slot) & 1u; }
    void changeEnabled(Cap cap, bool on);
    void changeTexturing(int unit, bool on);
    void changeActiveTexture(int unit);
    void changeTexture(int unit, unsigned name);
    void changeProgram(unsigned program);
    void changeDepthMask(bool on);
    void changeMatrixMode(unsigned mode);
    // Before `count` slots from `first` change: the innermost backup keeps
    // their values (read from GL where they are not known).
    // The test for slots already kept is inline: after the first change of
    // a slot in a backup, every later one stops here.
    void willChange(int first, int count);
    void keepInBackup(int first, int count);
    void query(int slot);
    void store(int slot, int32_t value) { values_[size_t(slot)] = value, known_ |= uint64_t(1) << slot; }
    bool unchanged(int slot, int32_t value) const { return knows(slot) && values_[size_t(slot)] == value; }
    void restore(const ovGlStateBackup& backup);

    QOpenGLFunctions_2_0* gl_ = nullptr;
    Values values_{};
    uint64_t known_ = 0;
    // The projection and model-view matrices as loaded, when known.
    ovMatrix4 matrices_[2];
    bool matrixKnown_[2] = {false, false};
    ovGlStateBackup* innermost_ = nullptr;
};

// Backs up every tracked state changed while it is in effect and puts it
// back when it ends (restore(), or at the latest its destruction): what the
// code before it set is what the code after it finds. Only the states that
// change are kept, read from the tracker's record; OpenGL is asked only for
// one it does not know. Backups nest; the innermost ends first.
class ovGlStateBackup {
public:
    explicit ovGlStateBackup(ovGlState& state);
    ~ovGlStateBackup();
    ovGlStateBackup(const ovGlStateBackup&) = delete;
    ovGlStateBackup& operator=(const ovGlStateBackup&) = delete;
    void restore();

private:
    friend class ovGlState;
    ovGlState* state_;
    ovGlStateBackup* outer_;
    uint64_t saved_ = 0;
    ovGlState::Values values_{};
    ovMatrix4 matrices_[2];
    bool matrixSaved_[2] = {false, false};
};

inline void ovGlState::willChange(int first, int count)
{
    if (!innermost_)
        return;
    const uint64_t changing = ((uint64_t(1) << count) - 1) << first;
    if ((innermost_->saved_ & changing) != changing)
        keepInBackup(first, count);
}

} // namespace Orvane_nsp
