#pragma once
// The older rotation quaternion of the views (w first; the angle of
// rotation() is in degrees). Stored by Fio as four reals w, x, y, z.
class Quat
{
public:
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // The identity rotation.
    Quat() = default;
    Quat(double w_, double x_, double y_, double z_) : w(w_), x(x_), y(y_), z(z_) {}

    Quat& operator*=(const Quat& o);
    Quat& operator+=(const Quat& o);
    Quat& operator-=(const Quat& o);
    // Division by exactly 0 sets the identity instead.
    Quat& operator/=(double s);
    Quat operator-() const { return Quat(-w, -x, -y, -z); }
    bool operator==(const Quat& o) const { return w == o.w && x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Quat& o) const { return !(*this == o); }

    double magnitude2() const { return w * w + x * x + y * y + z * z; }
    // A zero quaternion becomes the identity.
    Quat& normalize();
    // The rotation by angle degrees about the (unit) axis.
    static Quat rotation(double angle, double x, double y, double z);
    // The shorter of this - q and -this - q: the short way from q to this.
    Quat minDistance(const Quat& q) const;
    // The homogeneous rotation matrix, row by row (out[4i + j] = R[i][j]).
    void toMatrix(double* out) const;
};

Quat operator*(const Quat& a, const Quat& b);
Quat operator-(const Quat& a, const Quat& b);
Quat operator/(const Quat& q, double s);
