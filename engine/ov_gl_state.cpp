/*
 * Caches the OpenGL fixed-function state of one context so that setters can skip calls that would
 * change nothing, and lets backups put back what was changed. Each tracked value is an int32 slot
 * in values_, with a bit in known_ marking it as known; a slot that is not known is read from
 * OpenGL by query when it is needed. attach and invalidate drop everything known. An
 * ovGlStateBackup makes itself innermost_ when it is constructed. While it is innermost,
 * keepInBackup and loadMatrix copy each value into it before the first change, and its destruction
 * replays those values through restore.
 */
#include "engine/ov_gl_state.h"

#include <QOpenGLFunctions_2_0>

#include <bit>
#include <cstring>
#include <iterator>

namespace Orvane_nsp {

namespace {

// In the order of ovGlState::Cap.
constexpr GLenum glCaps[] = {GL_DEPTH_TEST, GL_BLEND,      GL_CULL_FACE,    GL_LIGHTING,     GL_ALPHA_TEST,
                             GL_LINE_STIPPLE, GL_MULTISAMPLE, GL_LIGHT0,       GL_LIGHT0 + 1,   GL_LIGHT0 + 2,
                             GL_LIGHT0 + 3,  GL_LIGHT0 + 4,  GL_LIGHT0 + 5,   GL_LIGHT0 + 6,   GL_LIGHT0 + 7,
                             GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY};
// Adding a Cap without a matching table entry stops the build here.
static_assert(std::size(glCaps) == size_t(ovGlState::Cap::TexCoordArray) + 1);

GLenum glCap(ovGlState::Cap cap) { return glCaps[size_t(cap)]; }

// Client arrays come last in Cap, so every capability from VertexArray on is switched with the
// client-state calls.
bool isClientArray(ovGlState::Cap cap) { return cap >= ovGlState::Cap::VertexArray; }

// GL_PROJECTION uses index 0 and every other mode uses index 1, which loadMatrix reads back as
// GL_MODELVIEW_MATRIX.
int matrixIndex(unsigned mode) { return mode == GL_PROJECTION ? 0 : 1; }

// Floats are kept by their bit pattern so they fit the int32 slots and compare exactly; 0.0f and
// -0.0f therefore count as different.
int32_t floatBits(float value) { return std::bit_cast<int32_t>(value); }
float bitsFloat(int32_t bits) { return std::bit_cast<float>(bits); }

} // namespace

void ovGlState::attach(QOpenGLFunctions_2_0* gl)
{
    gl_ = gl;
    // The new function table may belong to another context, so nothing cached is trusted any more.
    invalidate();
}

void ovGlState::invalidate()
{
    known_ = 0;
    matrixKnown_[0] = matrixKnown_[1] = false;
}

// The change functions issue their call without comparing it against the cache, and then store the
// new value.
void ovGlState::changeEnabled(Cap cap, bool on)
{
    const int slot = CapFirst + int(cap);
    if (!gl_)
        return;
    willChange(slot, 1);
    if (isClientArray(cap))
        on ? gl_->glEnableClientState(glCap(cap)) : gl_->glDisableClientState(glCap(cap));
    else
        on ? gl_->glEnable(glCap(cap)) : gl_->glDisable(glCap(cap));
    store(slot, on);
}

void ovGlState::changeTexturing(int unit, bool on)
{
    const int slot = Texturing0 + unit;
    // Units outside 0 to textureUnits - 1 are ignored.
    if (!gl_ || unit < 0 || unit >= textureUnits)
        return;
    willChange(slot, 1);
    // Enabling GL_TEXTURE_2D applies to the active unit, so the unit is selected first and stays
    // active afterwards.
    setActiveTexture(unit);
    on ? gl_->glEnable(GL_TEXTURE_2D) : gl_->glDisable(GL_TEXTURE_2D);
    store(slot, on);
}

void ovGlState::changeActiveTexture(int unit)
{
    if (!gl_ || unit < 0 || unit >= textureUnits)
        return;
    willChange(ActiveUnit, 1);
    gl_->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    store(ActiveUnit, unit);
}

int ovGlState::activeTexture()
{
    // Without gl_, the cached value is returned even when it is not known.
    if (gl_ && !knows(ActiveUnit))
        query(ActiveUnit);
    return values_[ActiveUnit];
}

void ovGlState::bindTexture(unsigned name)
{
    if (!gl_)
        return;
    const int unit = activeTexture();
    if (unit < 0 || unit >= textureUnits) { // a unit the engine does not track
        gl_->glBindTexture(GL_TEXTURE_2D, name);
        return;
    }
    bindTexture(unit, name);
}

void ovGlState::changeTexture(int unit, unsigned name)
{
    const int slot = TextureBinding0 + unit;
    if (!gl_ || unit < 0 || unit >= textureUnits)
        return;
    willChange(slot, 1);
    setActiveTexture(unit);
    gl_->glBindTexture(GL_TEXTURE_2D, name);
    // The name is stored as int32 bits and read back as unsigned, so no value is lost.
    store(slot, int32_t(name));
}

void ovGlState::setClientActiveTexture(int unit)
{
    // Unlike the active unit, the client unit is not range-checked here.
    if (!gl_ || unchanged(ClientActiveUnit, unit))
        return;
    willChange(ClientActiveUnit, 1);
    gl_->glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
    store(ClientActiveUnit, unit);
}

void ovGlState::changeProgram(unsigned program)
{
    if (!gl_)
        return;
    willChange(Program, 1);
    gl_->glUseProgram(program);
    store(Program, int32_t(program));
}

void ovGlState::changeDepthMask(bool on)
{
    if (!gl_)
        return;
    willChange(DepthMask, 1);
    gl_->glDepthMask(on ? GL_TRUE : GL_FALSE);
    store(DepthMask, on);
}

void ovGlState::setBlendFunc(unsigned source, unsigned destination)
{
    // Only a pair that is unchanged in both halves is skipped.
    if (!gl_ || (unchanged(BlendSource, int32_t(source)) && unchanged(BlendDestination, int32_t(destination))))
        return;
    willChange(BlendSource, 2);
    gl_->glBlendFunc(source, destination);
    store(BlendSource, int32_t(source));
    store(BlendDestination, int32_t(destination));
}

void ovGlState::setShadeModel(unsigned mode)
{
    if (!gl_ || unchanged(ShadeModel, int32_t(mode)))
        return;
    willChange(ShadeModel, 1);
    gl_->glShadeModel(mode);
    store(ShadeModel, int32_t(mode));
}

void ovGlState::setPolygonMode(unsigned front, unsigned back)
{
    if (!gl_ || (unchanged(PolygonFront, int32_t(front)) && unchanged(PolygonBack, int32_t(back))))
        return;
    willChange(PolygonFront, 2);
    if (front == back) {
        gl_->glPolygonMode(GL_FRONT_AND_BACK, front);
    } else {
        gl_->glPolygonMode(GL_FRONT, front);
        gl_->glPolygonMode(GL_BACK, back);
    }
    store(PolygonFront, int32_t(front));
    store(PolygonBack, int32_t(back));
}

void ovGlState::setViewport(int x, int y, int width, int height)
{
    if (!gl_ || (unchanged(ViewportX, x) && unchanged(ViewportY, y) && unchanged(ViewportWidth, width) &&
                 unchanged(ViewportHeight, height)))
        return;
    willChange(ViewportX, 4);
    gl_->glViewport(x, y, width, height);
    store(ViewportX, x);
    store(ViewportY, y);
    store(ViewportWidth, width);
    store(ViewportHeight, height);
}

void ovGlState::setLineWidth(float width)
{
    if (!gl_ || unchanged(LineWidth, floatBits(width)))
        return;
    willChange(LineWidth, 1);
    gl_->glLineWidth(width);
    store(LineWidth, floatBits(width));
}

void ovGlState::setLineStipple(int factor, unsigned pattern)
{
    // The pattern is cut to the 16 bits OpenGL keeps, the same way query reads it back, so 0x1F0F0
    // is compared as 0xF0F0.
    pattern &= 0xFFFFu;
    if (!gl_ || (unchanged(StippleFactor, factor) && unchanged(StipplePattern, int32_t(pattern))))
        return;
    willChange(StippleFactor, 2);
    gl_->glLineStipple(factor, GLushort(pattern));
    store(StippleFactor, factor);
    store(StipplePattern, int32_t(pattern));
}

void ovGlState::setColor(float red, float green, float blue, float alpha)
{
    const int32_t color[4] = {floatBits(red), floatBits(green), floatBits(blue), floatBits(alpha)};
    if (!gl_ || (unchanged(ColorRed, color[0]) && unchanged(ColorGreen, color[1]) &&
                 unchanged(ColorBlue, color[2]) && unchanged(ColorAlpha, color[3])))
        return;
    willChange(ColorRed, 4);
    gl_->glColor4f(red, green, blue, alpha);
    for (int i = 0; i < 4; ++i)
        store(ColorRed + i, color[i]);
}

void ovGlState::colorWillChange()
{
    if (!gl_)
        return;
    willChange(ColorRed, 4);
    // After the backup has the old colour, the four colour bits are cleared, so the next setColor
    // always issues glColor4f.
    known_ &= ~(uint64_t(0xF) << ColorRed);
}

void ovGlState::bindArrayBuffer(unsigned buffer)
{
    if (!gl_ || unchanged(ArrayBuffer, int32_t(buffer)))
        return;
    willChange(ArrayBuffer, 1);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    store(ArrayBuffer, int32_t(buffer));
}

void ovGlState::bindElementBuffer(unsigned buffer)
{
    if (!gl_ || unchanged(ElementBuffer, int32_t(buffer)))
        return;
    willChange(ElementBuffer, 1);
    gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    store(ElementBuffer, int32_t(buffer));
}

void ovGlState::changeMatrixMode(unsigned mode)
{
    if (!gl_)
        return;
    willChange(MatrixMode, 1);
    gl_->glMatrixMode(mode);
    store(MatrixMode, int32_t(mode));
}

void ovGlState::loadMatrix(unsigned mode, const ovMatrix4& matrix)
{
    if (!gl_)
        return;
    setMatrixMode(mode);
    const int index = matrixIndex(mode);
    // A matrix equal byte for byte to the cached one is not loaded again.
    if (matrixKnown_[index] && std::memcmp(matrices_[index].m, matrix.m, sizeof matrix.m) == 0)
        return;
    // Each backup saves each matrix once, reading it from OpenGL first if the cache does not know
    // it.
    if (ovGlStateBackup* backup = innermost_; backup && !backup->matrixSaved_[index]) {
        if (!matrixKnown_[index])
            gl_->glGetFloatv(index == 0 ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, matrices_[index].m);
        backup->matrices_[index] = matrices_[index];
        backup->matrixSaved_[index] = true;
    }
    gl_->glLoadMatrixf(matrix.m);
    matrices_[index] = matrix;
    matrixKnown_[index] = true;
}

void ovGlState::forgetTexture(unsigned name)
{
    // OpenGL unbinds a deleted texture from the units that hold it, so every known binding to that
    // name becomes 0; unknown bindings stay unknown.
    for (int unit = 0; unit < textureUnits; ++unit)
        if (knows(TextureBinding0 + unit) && values_[size_t(TextureBinding0 + unit)] == int32_t(name))
            values_[size_t(TextureBinding0 + unit)] = 0;
}

void ovGlState::forgetProgram(unsigned program)
{
    // A program deleted while in use stays in use; its name is free for
    // the next one, so the name alone no longer says which program is bound.
    if (knows(Program) && values_[Program] == int32_t(program))
        known_ &= ~(uint64_t(1) << Program);
}

void ovGlState::forgetBuffer(unsigned buffer)
{
    // The same holds for a deleted buffer bound as the array or element buffer.
    for (int slot : {int(ArrayBuffer), int(ElementBuffer)})
        if (knows(slot) && values_[size_t(slot)] == int32_t(buffer))
            values_[size_t(slot)] = 0;
}

int ovGlState::knownEnabled(Cap cap) const
{
    const int slot = CapFirst + int(cap);
    // Returns 1 or 0 when the capability is known and -1 when it is not.
    return knows(slot) ? values_[size_t(slot)] : -1;
}

// Both an unknown program and program 0 give 0.
unsigned ovGlState::knownProgram() const { return knows(Program) ? unsigned(values_[Program]) : 0; }

// Needs an open backup, since innermost_ is used without a check. The first value saved for a slot
// is kept, and later changes leave it alone; keepInBackup(ViewportX, 4) covers all four viewport
// slots.
void ovGlState::keepInBackup(int first, int count)
{
    ovGlStateBackup* backup = innermost_;
    for (int slot = first; slot < first + count; ++slot) {
        if ((backup->saved_ >> slot) & 1u)
            continue;
        if (!knows(slot))
            query(slot);
        backup->values_[size_t(slot)] = values_[size_t(slot)];
        backup->saved_ |= uint64_t(1) << slot;
    }
}

// Reads one slot from OpenGL into the cache. Values OpenGL reports together (the blend pair, both
// polygon modes, the viewport, the stipple and the colour) are all stored from that one query.
void ovGlState::query(int slot)
{
    GLint v[4] = {0, 0, 0, 0};
    auto get = [&](GLenum name) { gl_->glGetIntegerv(name, v); };
    if (slot <= CapLast) {
        store(slot, gl_->glIsEnabled(glCap(Cap(slot - CapFirst))) ? 1 : 0);
    } else if (slot < TextureBinding0 + textureUnits) {
        const bool texturing = slot < TextureBinding0;
        const int unit = slot - (texturing ? Texturing0 : TextureBinding0);
        // Reading per-unit state selects the unit through setActiveTexture, so the active unit can
        // change as a side effect.
        setActiveTexture(unit);
        if (texturing)
            store(slot, gl_->glIsEnabled(GL_TEXTURE_2D) ? 1 : 0);
        else
            get(GL_TEXTURE_BINDING_2D), store(slot, v[0]);
    } else if (slot == ActiveUnit || slot == ClientActiveUnit) {
        get(slot == ActiveUnit ? GL_ACTIVE_TEXTURE : GL_CLIENT_ACTIVE_TEXTURE);
        // Stored as an index from GL_TEXTURE0: GL_TEXTURE2 gives 2.
        store(slot, v[0] - GL_TEXTURE0);
    } else if (slot == Program) {
        get(GL_CURRENT_PROGRAM), store(slot, v[0]);
    } else if (slot == DepthMask) {
        GLboolean mask = GL_TRUE;
        gl_->glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        store(slot, mask ? 1 : 0);
    } else if (slot == BlendSource || slot == BlendDestination) {
        get(GL_BLEND_SRC_RGB), store(BlendSource, v[0]);
        get(GL_BLEND_DST_RGB), store(BlendDestination, v[0]);
    } else if (slot == ShadeModel) {
        get(GL_SHADE_MODEL), store(slot, v[0]);
    } else if (slot == PolygonFront || slot == PolygonBack) {
        get(GL_POLYGON_MODE), store(PolygonFront, v[0]), store(PolygonBack, v[1]);
    } else if (slot == MatrixMode) {
        get(GL_MATRIX_MODE), store(slot, v[0]);
    } else if (slot >= ViewportX && slot <= ViewportHeight) {
        get(GL_VIEWPORT);
        for (int i = 0; i < 4; ++i)
            store(ViewportX + i, v[i]);
    } else if (slot == LineWidth) {
        GLfloat width = 1.0f;
        gl_->glGetFloatv(GL_LINE_WIDTH, &width);
        store(slot, floatBits(width));
    } else if (slot == StippleFactor || slot == StipplePattern) {
        get(GL_LINE_STIPPLE_REPEAT), store(StippleFactor, v[0]);
        get(GL_LINE_STIPPLE_PATTERN), store(StipplePattern, v[0] & 0xFFFF);
    } else if (slot >= ColorRed && slot <= ColorAlpha) {
        GLfloat color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        gl_->glGetFloatv(GL_CURRENT_COLOR, color);
        for (int i = 0; i < 4; ++i)
            store(ColorRed + i, floatBits(color[i]));
    } else if (slot == ArrayBuffer) {
        get(GL_ARRAY_BUFFER_BINDING), store(slot, v[0]);
    } else if (slot == ElementBuffer) {
        get(GL_ELEMENT_ARRAY_BUFFER_BINDING), store(slot, v[0]);
    }
}

void ovGlState::restore(const ovGlStateBackup& backup)
{
    // What the backup kept is put back through the setters, which skip what
    // already holds; the backups around it keep what they had.
    innermost_ = nullptr;
    const Values& old = backup.values_;
    auto saved = [&](int slot) { return ((backup.saved_ >> slot) & 1u) != 0; };
    // Used for pairs where only one half was saved: the other half keeps its current value, so a
    // backup holding only BlendSource restores it with the current destination.
    auto pick = [&](int slot) { return saved(slot) ? old[size_t(slot)] : values_[size_t(slot)]; };
    // Capabilities and texture units: only the few that were kept.
    for (uint64_t bits = backup.saved_ & ((uint64_t(1) << ActiveUnit) - 1); bits; bits &= bits - 1) {
        // bits &= bits - 1 clears the lowest set bit, so the kept slots are visited in ascending
        // order; 0b1010 gives slot 1 and then slot 3.
        const int slot = std::countr_zero(bits);
        const int32_t value = old[size_t(slot)];
        if (slot <= CapLast)
            setEnabled(Cap(slot - CapFirst), value != 0);
        else if (slot < TextureBinding0)
            setTexturing(slot - Texturing0, value != 0);
        else
            bindTexture(slot - TextureBinding0, unsigned(value));
    }
    // The active unit is put back after the per-unit restores, since those switch units.
    if (saved(ActiveUnit))
        setActiveTexture(old[ActiveUnit]);
    if (saved(ClientActiveUnit))
        setClientActiveTexture(old[ClientActiveUnit]);
    if (saved(Program))
        useProgram(unsigned(old[Program]));
    if (saved(DepthMask))
        setDepthMask(old[DepthMask] != 0);
    if (saved(BlendSource) || saved(BlendDestination))
        setBlendFunc(unsigned(pick(BlendSource)), unsigned(pick(BlendDestination)));
    if (saved(ShadeModel))
        setShadeModel(unsigned(old[ShadeModel]));
    if (saved(PolygonFront) || saved(PolygonBack))
        setPolygonMode(unsigned(pick(PolygonFront)), unsigned(pick(PolygonBack)));
    // All four viewport values are put back together when the first was saved; the stipple and
    // colour groups below work the same way.
    if (saved(ViewportX))
        setViewport(old[ViewportX], old[ViewportY], old[ViewportWidth], old[ViewportHeight]);
    if (saved(LineWidth))
        setLineWidth(bitsFloat(old[LineWidth]));
    if (saved(StippleFactor))
        setLineStipple(old[StippleFactor], unsigned(old[StipplePattern]));
    if (saved(ColorRed))
        setColor(bitsFloat(old[ColorRed]), bitsFloat(old[ColorGreen]), bitsFloat(old[ColorBlue]),
                 bitsFloat(old[ColorAlpha]));
    if (saved(ArrayBuffer))
        bindArrayBuffer(unsigned(old[ArrayBuffer]));
    if (saved(ElementBuffer))
        bindElementBuffer(unsigned(old[ElementBuffer]));
    // The matrices, then the mode that was current.
    for (int index : {0, 1})
        if (backup.matrixSaved_[index])
            loadMatrix(index == 0 ? GL_PROJECTION : GL_MODELVIEW, backup.matrices_[index]);
    // The matrix mode comes last because loading a matrix switches the mode.
    if (saved(MatrixMode))
        setMatrixMode(unsigned(old[MatrixMode]));
    // The enclosing backup becomes innermost again and records from here on.
    innermost_ = backup.outer_;
}

// Backups nest like a stack: each one remembers the backup that was innermost before it.
ovGlStateBackup::ovGlStateBackup(ovGlState& state) : state_(&state), outer_(state.innermost_)
{
    state.innermost_ = this;
}

ovGlStateBackup::~ovGlStateBackup() { restore(); }

void ovGlStateBackup::restore()
{
    // A second call does nothing, because state_ has been cleared.
    if (!state_)
        return;
    ovGlState* state = state_;
    state_ = nullptr;
    // Only the innermost backup replays; one that is not innermost restores nothing.
    if (state->innermost_ == this)
        state->restore(*this);
}

} // namespace Orvane_nsp
