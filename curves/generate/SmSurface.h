#pragma once
// One tensor-product B-spline surface (non-rational) with what the program
// asks of it: evaluation, its parameter domain and box, moving and scaling,
// and sampling from above into a height map. Coordinates are board cells.
#include "curves/kernel/IwBase.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class DrawSink;
class ProgressReporter;

class SmBSplineSurface
{
public:
    // Checks the sizes: (nu + pu + 1) knots in u, (nv + pv + 1) in v, both
    // non-decreasing with room for a domain, nu x nv poles (u fastest).
    static std::unique_ptr<SmBSplineSurface> create(int pu, int pv, std::vector<double> knotsU,
        std::vector<double> knotsV, int nu, int nv, std::vector<IwVector3d> poles);

    IwVector3d evaluate(double u, double v, IwVector3d* du = nullptr, IwVector3d* dv = nullptr) const;
    double uMin() const { return m_u[size_t(m_pu)]; }
    double uMax() const { return m_u[size_t(m_nu)]; }
    double vMin() const { return m_v[size_t(m_pv)]; }
    double vMax() const { return m_v[size_t(m_nv)]; }
    // The surface's box from a dense grid of points (within the poles' box).
    IwExtent3d box() const;
    void transform(const IwVector3d& scale, const IwVector3d& offset);

private:
    int m_pu = 3, m_pv = 3, m_nu = 0, m_nv = 0;
    std::vector<double> m_u, m_v;
    std::vector<IwVector3d> m_poles;
};

class SmSurface
{
public:
    SmSurface();
    virtual ~SmSurface();

    // Reads a surface file (see parse); any surface held before is freed.
    // False, holding none, when the file cannot be read.
    bool readFromFile(const char* path);
    // The text form of a surface file: "SMSURFACE 1", the degrees in u and
    // v, the pole counts in u and v, the knots in u, the knots in v, then
    // x y z of every pole, u fastest. Sizes are checked before use.
    static std::unique_ptr<SmBSplineSurface> parse(const uint8_t* data, size_t size);

    void setSurface(std::unique_ptr<SmBSplineSurface> s);
    const SmBSplineSurface* getSurface() const { return m_surface.get(); }
    bool evaluate(double u, double v, double& z) const;
    // The domain as uMin, vMin, uMax, vMax.
    bool range(double& uMin, double& vMin, double& uMax, double& vMax) const;
    // Hands iso-parameter lines to the sink under the surface's name.
    void draw(DrawSink& sink) const;
    // Moves the surface's box corner to (x, y, z).
    void moveTo(int x, int y, int z);
    // Scales the surface to a box of w x h x d (z unscaled when flat).
    void scaleTo(int w, int h, int d);
    // A new w x h map (the caller frees it with delete[]) of the surface
    // seen from above: each cell the |z| of the surface point over it, row 0
    // at the top of the box; 0.0 where the surface does not reach.
    bool evaluateForHeightData(
        int& x0, int& y0, int& w, int& h, double*& map, ProgressReporter* progress = nullptr) const;

private:
    std::unique_ptr<SmBSplineSurface> m_surface;
};
