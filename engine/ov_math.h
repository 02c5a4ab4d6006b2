/*
 * Column-major 4x4 float matrices and homogeneous vectors, with builders for translation, scale,
 * axis-angle rotation, perspective and orthographic projection, and a look-at view. Each builder
 * starts from the identity that the member initializer puts in m and writes only the entries it
 * changes. Matrices compose with operator*, where a * b applies b first when a column vector goes
 * through transform.
 */
#pragma once
#include <cmath>

namespace Orvane_nsp {

struct ovVector4 {
    // w defaults to 1, so a default or three-argument vector is a point and picks up the
    // translation column in transform; pass w = 0 for a direction.
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    ovVector4() = default;
    constexpr ovVector4(float x_, float y_, float z_, float w_ = 1.0f) : x(x_), y(y_), z(z_), w(w_) {}
};

// Column-major, as OpenGL loads it: element (row r, column c) is m[c * 4 + r].
struct ovMatrix4 {
    // The identity, stored column by column, so the translation of a transform lives in m[12],
    // m[13] and m[14].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static ovMatrix4 identity() { return {}; }
    float& at(int row, int column) { return m[column * 4 + row]; }
    float at(int row, int column) const { return m[column * 4 + row]; }

    // Each entry is row `row` of a dotted with column c of b. So (a * b).transform(v) equals
    // a.transform(b.transform(v)).
    friend ovMatrix4 operator*(const ovMatrix4& a, const ovMatrix4& b)
    {
        ovMatrix4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k)
                    sum += a.at(row, k) * b.at(k, c);
                r.at(row, c) = sum;
            }
        return r;
    }
    // Each output component is one matrix row dotted with (x, y, z, w). With w = 1 the fourth
    // column adds the translation; with w = 0 it drops out.
    ovVector4 transform(const ovVector4& v) const
    {
        return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
                at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
                at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
                at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
    }

    static ovMatrix4 translation(float x, float y, float z)
    {
        ovMatrix4 r;
        // Column 3 holds the offset, which is m[12], m[13] and m[14] in storage.
        r.at(0, 3) = x;
        r.at(1, 3) = y;
        r.at(2, 3) = z;
        return r;
    }
    static ovMatrix4 scale(float x, float y, float z)
    {
        ovMatrix4 r;
        r.at(0, 0) = x;
        r.at(1, 1) = y;
        r.at(2, 2) = z;
        return r;
    }
    // Right-handed rotation by `degrees` about the unit axis (ax, ay, az).
    static ovMatrix4 rotation(float degrees, float ax, float ay, float az)
    {
        // Degrees to radians.
        const float a = degrees * 3.14159265358979f / 180.0f;
        // The axis is used as given, so it is expected to be unit length; a longer axis also
        // scales. Example: 90 degrees about (0, 0, 1) gives c = 0, s = 1, t = 1, so at(1, 0) = 1
        // and x maps onto y.
        const float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
        ovMatrix4 r;
        r.at(0, 0) = t * ax * ax + c;
        r.at(0, 1) = t * ax * ay - s * az;
        r.at(0, 2) = t * ax * az + s * ay;
        r.at(1, 0) = t * ax * ay + s * az;
        r.at(1, 1) = t * ay * ay + c;
        r.at(1, 2) = t * ay * az - s * ax;
        r.at(2, 0) = t * ax * az - s * ay;
        r.at(2, 1) = t * ay * az + s * ax;
        r.at(2, 2) = t * az * az + c;
        return r;
    }
    // Vertical field of view in degrees. A zero aspect or depth range gives
    // the identity rather than infinities.
    static ovMatrix4 perspective(float fovDegrees, float aspect, float zNear, float zFar)
    {
        ovMatrix4 r;
        if (aspect == 0.0f || zFar == zNear)
            return r;
        // Dividing by 360 takes half the field of view in radians, so f = cot(fov / 2). Example:
        // fov 90 gives tan 45 degrees = 1, so f = 1.
        const float f = 1.0f / std::tan(fovDegrees * 3.14159265358979f / 360.0f);
        r.at(0, 0) = f / aspect;
        r.at(1, 1) = f;
        // These two entries send eye-space z = -zNear to depth -1 and z = -zFar to +1 after the
        // divide by w.
        r.at(2, 2) = (zFar + zNear) / (zNear - zFar);
        r.at(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
        // Clip w becomes -z, the distance in front of a camera that looks down -z.
        r.at(3, 2) = -1.0f;
        r.at(3, 3) = 0.0f;
        return r;
    }
    static ovMatrix4 ortho(float left, float right, float bottom, float top, float zNear, float zFar)
    {
        ovMatrix4 r;
        if (right == left || top == bottom || zFar == zNear)
            return r;
        // Each axis range maps linearly onto -1..1. z is negated, so z = -zNear gives -1 and z =
        // -zFar gives +1, matching perspective.
        r.at(0, 0) = 2.0f / (right - left);
        r.at(1, 1) = 2.0f / (top - bottom);
        r.at(2, 2) = -2.0f / (zFar - zNear);
        r.at(0, 3) = -(right + left) / (right - left);
        r.at(1, 3) = -(top + bottom) / (top - bottom);
        r.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
        return r;
    }
    static ovMatrix4 lookAt(const ovVector4& eye, const ovVector4& target, const ovVector4& up)
    {
        float fx = target.x - eye.x, fy = target.y - eye.y, fz = target.z - eye.z;
        // Forward direction. If eye equals target it stays zero, and so does every basis vector
        // built from it.
        normalize(fx, fy, fz);
        // side = forward x up. up only has to be non-parallel to forward; a parallel up gives a
        // zero side, which normalize leaves at zero.
        float sx = fy * up.z - fz * up.y, sy = fz * up.x - fx * up.z, sz = fx * up.y - fy * up.x;
        normalize(sx, sy, sz);
        // up = side x forward. It is already unit length, since side and forward are unit and at
        // right angles.
        const float ux = sy * fz - sz * fy, uy = sz * fx - sx * fz, uz = sx * fy - sy * fx;
        ovMatrix4 r;
        r.at(0, 0) = sx;
        r.at(0, 1) = sy;
        r.at(0, 2) = sz;
        r.at(1, 0) = ux;
        r.at(1, 1) = uy;
        r.at(1, 2) = uz;
        // Row 2 is minus forward, so the camera looks down its own -z axis.
        r.at(2, 0) = -fx;
        r.at(2, 1) = -fy;
        r.at(2, 2) = -fz;
        // The last column is minus the rotation applied to eye. Row 2 holds -forward, so its term
        // comes out as +forward . eye.
        r.at(0, 3) = -(sx * eye.x + sy * eye.y + sz * eye.z);
        r.at(1, 3) = -(ux * eye.x + uy * eye.y + uz * eye.z);
        r.at(2, 3) = fx * eye.x + fy * eye.y + fz * eye.z;
        return r;
    }
    // A zero-length vector is left as it is rather than divided by zero.
    static void normalize(float& x, float& y, float& z)
    {
        const float length = std::sqrt(x * x + y * y + z * z);
        if (length > 0.0f) {
            x /= length;
            y /= length;
            z /= length;
        }
    }
};

} // namespace Orvane_nsp
