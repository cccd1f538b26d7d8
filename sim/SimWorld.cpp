#include "sim/SimWorld.h"

#include "sim/Simulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * Pi;
constexpr double Infinity = std::numeric_limits<double>::infinity();
// A point this close to a boundary (mm) is on it.
constexpr double OnBoundaryMm = 1e-7;
// A rate of approach (mm per mm or per radian, relative to the distance)
// this small is a motion along the boundary, neither in nor out.
constexpr double TangentSlope = 1e-9;
// An entry this soon after a start on the boundary is the start itself.
constexpr double SameParameter = 1e-9;
// A bumper reads `On` this close to a wall's surface.
constexpr double BumperReachMm = 3.0;

double Radians(double degrees) {
    return degrees * Pi / 180.0;
}

double Mod2Pi(double a) {
    double r = std::fmod(a, TwoPi);
    if (r < 0)
        r += TwoPi;
    return r >= TwoPi ? 0.0 : r;
}

struct TBox {
    double X0 = Infinity, Y0 = Infinity, X1 = -Infinity, Y1 = -Infinity;
    void Add(double x, double y) {
        X0 = std::min(X0, x);
        Y0 = std::min(Y0, y);
        X1 = std::max(X1, x);
        Y1 = std::max(Y1, y);
    }
    TBox Grown(double by) const { return TBox{X0 - by, Y0 - by, X1 + by, Y1 + by}; }
    bool Meets(const TBox& o) const { return X0 <= o.X1 && o.X0 <= X1 && Y0 <= o.Y1 && o.Y0 <= Y1; }
};

// One straight piece of a wall: from A along the unit direction D for Len.
struct TSegment {
    double Ax = 0, Ay = 0, Bx = 0, By = 0;
    double Dx = 1, Dy = 0, Len = 0;
    double Half = 0; // half the wall's thickness
    TBox Box;        // of the piece grown by Half
};

TSegment MakeSegment(const TScenePoint& a, const TScenePoint& b, double half) {
    TSegment s;
    s.Ax = a.X;
    s.Ay = a.Y;
    s.Bx = b.X;
    s.By = b.Y;
    s.Len = std::hypot(b.X - a.X, b.Y - a.Y);
    if (s.Len > 0) {
        s.Dx = (b.X - a.X) / s.Len;
        s.Dy = (b.Y - a.Y) / s.Len;
    }
    s.Half = half;
    s.Box.Add(a.X, a.Y);
    s.Box.Add(b.X, b.Y);
    s.Box = s.Box.Grown(half);
    return s;
}

// The distance from a point to the piece's line between its ends, and the
// nearest point of it.
double SegmentDistance(const TSegment& s, double x, double y, double& qx, double& qy, bool& atEnd) {
    const double px = x - s.Ax, py = y - s.Ay;
    double u = px * s.Dx + py * s.Dy;
    atEnd = u <= 0 || u >= s.Len;
    u = std::clamp(u, 0.0, s.Len);
    qx = s.Ax + u * s.Dx;
    qy = s.Ay + u * s.Dy;
    return std::hypot(x - qx, y - qy);
}

double SegmentDistance(const TSegment& s, double x, double y) {
    double qx, qy;
    bool atEnd;
    return SegmentDistance(s, x, y, qx, qy, atEnd);
}

// The path of the pose point (or of a sensor's ray): a straight line or a
// circular arc. Its parameter is the distance along the line (mm) or the
// angle turned about the arc's centre (radians, always growing).
struct TPath {
    bool Arc = false;
    double Px = 0, Py = 0;                    // start
    double Dx = 0, Dy = 1;                    // line: unit direction
    double Length = 0;                        // line
    double Cx = 0, Cy = 0, Rho = 0, Phi0 = 0; // arc: centre, radius, start angle
    double Dir = 1;                           // arc: 1 counter-clockwise, -1 clockwise
    double Total = 0;                         // arc: angle turned

    double Limit() const { return Arc ? Total : Length; }
    void At(double q, double& x, double& y) const {
        if (!Arc) {
            x = Px + Dx * q;
            y = Py + Dy * q;
            return;
        }
        const double phi = Phi0 + Dir * q;
        x = Cx + Rho * std::cos(phi);
        y = Cy + Rho * std::sin(phi);
    }
    // The unit tangent at the start and (arcs) the acceleration of a unit
    // speed along it.
    void StartTangent(double& tx, double& ty) const {
        if (!Arc) {
            tx = Dx;
            ty = Dy;
            return;
        }
        tx = -Dir * std::sin(Phi0);
        ty = Dir * std::cos(Phi0);
    }
    // The bounding box of the part from q0 to q1.
    TBox BoxOf(double q0, double q1) const {
        TBox box;
        double x, y;
        At(q0, x, y);
        box.Add(x, y);
        At(q1, x, y);
        box.Add(x, y);
        if (Arc) {
            // The extreme points the arc passes: angles k pi/2 within it.
            const double start = Dir > 0 ? Phi0 + q0 : Phi0 - q1;
            const double span = q1 - q0;
            for (int k = 0; k < 4; ++k) {
                const double a = k * Pi / 2;
                if (Mod2Pi(a - start) <= span) {
                    box.Add(Cx + Rho * std::cos(a), Cy + Rho * std::sin(a));
                }
            }
        }
        return box;
    }
};

TPath MakePath(const TSimPose& from, double v, double omega, double seconds) {
    TPath path;
    path.Px = from.XMm;
    path.Py = from.YMm;
    const double h = Radians(from.HeadingDeg);
    if (omega == 0.0) {
        const double sign = v < 0 ? -1.0 : 1.0;
        path.Dx = -std::sin(h) * sign;
        path.Dy = std::cos(h) * sign;
        path.Length = std::abs(v) * seconds;
        return path;
    }
    // As the simulator moves it: the point is C + r (cos h, sin h) with
    // r = v / omega and h turning at omega.
    const double r = v / omega;
    path.Arc = true;
    path.Cx = from.XMm - r * std::cos(h);
    path.Cy = from.YMm - r * std::sin(h);
    path.Rho = std::abs(r);
    path.Phi0 = r < 0 ? h + Pi : h;
    path.Dir = omega > 0 ? 1.0 : -1.0;
    path.Total = std::abs(omega) * seconds;
    return path;
}

// The first entry into the disc (c, r) along the path moving inward, after
// `skipBelow`; lowers `best`.
void EnterDisc(const TPath& p, double cx, double cy, double r, double skipBelow, double& best) {
    const double wx = p.Px - cx, wy = p.Py - cy;
    if (!p.Arc) {
        const double b = p.Dx * wx + p.Dy * wy;
        const double c = wx * wx + wy * wy - r * r;
        if (c <= 0 || b >= 0)
            return; // inside already, or not coming closer
        const double disc = b * b - c;
        // A path that only grazes the disc does not enter it.
        if (disc <= 2 * r * OnBoundaryMm)
            return;
        const double q = c / (-b + std::sqrt(disc));
        if (q >= skipBelow && q < best && q <= p.Length)
            best = q;
        return;
    }
    const double dx = cx - p.Cx, dy = cy - p.Cy;
    const double d = std::hypot(dx, dy);
    if (d == 0 || d >= p.Rho + r || r - std::abs(d - p.Rho) < OnBoundaryMm)
        return; // the circles do not cross, or only touch
    const double a = (p.Rho * p.Rho - r * r + d * d) / (2 * d);
    const double beta = std::acos(std::clamp(a / p.Rho, -1.0, 1.0));
    // The part of the path's circle inside the disc is centred on the
    // direction of c; the motion enters it at its trailing end.
    const double entry = std::atan2(dy, dx) - p.Dir * beta;
    const double q = Mod2Pi(p.Dir * (entry - p.Phi0));
    if (q >= skipBelow && q < TwoPi - skipBelow && q < best && q <= p.Total)
        best = q;
}

// The first entry into the band of half width r along the piece (between
// its ends) through either flank.
void EnterFlanks(const TPath& p, const TSegment& s, double r, double skipBelow, double& best) {
    if (s.Len <= 0)
        return;
    const double nx = -s.Dy, ny = s.Dx;
    if (!p.Arc) {
        const double h = nx * (p.Px - s.Ax) + ny * (p.Py - s.Ay);
        if (std::abs(h) <= r)
            return; // in the band or beyond an end: the end discs see to it
        const double side = h > 0 ? 1.0 : -1.0;
        const double rate = side * (nx * p.Dx + ny * p.Dy);
        if (rate >= 0)
            return;
        const double q = (std::abs(h) - r) / -rate;
        if (q < skipBelow || q >= best || q > p.Length)
            return;
        const double u = s.Dx * (p.Px + p.Dx * q - s.Ax) + s.Dy * (p.Py + p.Dy * q - s.Ay);
        if (u >= 0 && u <= s.Len)
            best = q;
        return;
    }
    const double hc = nx * (p.Cx - s.Ax) + ny * (p.Cy - s.Ay);
    const double gamma = std::atan2(ny, nx);
    for (const double side : {1.0, -1.0}) {
        const double reach = std::abs(side * r - hc);
        if (p.Rho - reach < OnBoundaryMm)
            continue; // the circle does not cross this flank, or only touches it
        const double alpha = std::acos(std::clamp((side * r - hc) / p.Rho, -1.0, 1.0));
        for (const double phi : {gamma + alpha, gamma - alpha}) {
            // Entering the band: moving against the flank's outward normal.
            const double tn = p.Dir * (-std::sin(phi) * nx + std::cos(phi) * ny);
            if (side * tn >= 0)
                continue;
            const double x = p.Cx + p.Rho * std::cos(phi), y = p.Cy + p.Rho * std::sin(phi);
            const double u = s.Dx * (x - s.Ax) + s.Dy * (y - s.Ay);
            if (u < 0 || u > s.Len)
                continue;
            const double q = Mod2Pi(p.Dir * (phi - p.Phi0));
            if (q >= skipBelow && q < TwoPi - skipBelow && q < best && q <= p.Total)
                best = q;
        }
    }
}

// The first parameter at which the path comes within `r` of the piece,
// moving closer. A start already that close stops the path at once when it
// moves closer (or whenever `insideHits`); otherwise it may go on at that
// distance or leave, and is stopped where it comes closer again.
void EnterCapsule(const TPath& p, const TSegment& s, double r, bool insideHits, double& best) {
    double qx, qy;
    bool atEnd;
    const double f = SegmentDistance(s, p.Px, p.Py, qx, qy, atEnd);
    double skipBelow = 0;
    if (f <= r + OnBoundaryMm) {
        if (insideHits) {
            best = 0;
            return;
        }
        if (f > 0) {
            const double wx = p.Px - qx, wy = p.Py - qy;
            double tx, ty;
            p.StartTangent(tx, ty);
            const double slope = (tx * wx + ty * wy) / f;
            if (slope < -TangentSlope) {
                best = 0;
                return;
            }
            if (slope <= TangentSlope && p.Arc) {
                // Along the boundary: an arc curving in enters at once.
                const double ax = (p.Cx - p.Px) / (p.Rho * p.Rho);
                const double ay = (p.Cy - p.Py) / (p.Rho * p.Rho);
                const double curve = (atEnd ? 1.0 : 0.0) + wx * ax + wy * ay;
                if (curve < 0) {
                    best = 0;
                    return;
                }
            }
        }
        // Not coming closer: the body may go along the wall or away, and is
        // stopped only where it would come closer than it is now (a motion
        // along a flank must not be stopped by the end it slides past).
        r = std::max(std::min(r, f) - OnBoundaryMm, 0.0);
        skipBelow = SameParameter;
    }
    EnterDisc(p, s.Ax, s.Ay, r, skipBelow, best);
    EnterDisc(p, s.Bx, s.By, r, skipBelow, best);
    EnterFlanks(p, s, r, skipBelow, best);
}

int CellOf(double v, double origin, double size, int count) {
    const double c = std::floor((v - origin) / size);
    if (!(c >= 0))
        return 0;
    if (c >= count)
        return count - 1;
    return int(c);
}

std::uint8_t Channel(std::uint32_t rgb, int shift) {
    return std::uint8_t((rgb >> shift) & 0xFF);
}

} // namespace

int SimInputBit(std::string_view input) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    std::string name;
    for (char c : input)
        name += upper(c);
    if (name == "MIC")
        return SimInputBitMic;
    if (name.size() == 3 && name.compare(0, 2, "PC") == 0 && name[2] >= '0' &&
        name[2] < char('0' + SimPcCount))
        return name[2] - '0';
    if (name.size() == 4 && name.compare(0, 3, "ADC") == 0 && name[3] >= '0' &&
        name[3] < char('0' + SimAdcCount))
        return SimInputBitAdc0 + (name[3] - '0');
    return -1;
}

namespace {

// A uniform grid over pieces (of walls, of tape lines): the pieces whose
// box meets each cell, cell by cell (row after row).
struct TGrid {
    double OriginX = 0, OriginY = 0, Cell = 1;
    int Columns = 0, Rows = 0;
    std::vector<std::uint32_t> CellStart;
    std::vector<std::uint32_t> CellItems;

    // Cells of about the space a piece has to itself, never smaller than
    // `minCell`, and never more than about a million of them.
    void Build(const std::vector<TBox>& boxes, double minCell) {
        if (boxes.empty())
            return;
        TBox all;
        for (const TBox& box : boxes) {
            all.Add(box.X0, box.Y0);
            all.Add(box.X1, box.Y1);
        }
        const double width = std::max(all.X1 - all.X0, 1.0);
        const double height = std::max(all.Y1 - all.Y0, 1.0);
        double cell = std::sqrt(width * height / double(boxes.size()));
        if (std::isfinite(minCell))
            cell = std::max(cell, minCell);
        cell = std::max(cell, 1.0);
        while (std::isfinite(cell) && (width / cell + 1) * (height / cell + 1) > double(1 << 20))
            cell *= 2;
        Cell = cell;
        OriginX = all.X0;
        OriginY = all.Y0;
        // Pieces spread wider than a double spans make one cell of it all.
        Columns = std::isfinite(cell) ? int(width / cell) + 1 : 1;
        Rows = std::isfinite(cell) ? int(height / cell) + 1 : 1;
        const std::size_t cells = std::size_t(Columns) * std::size_t(Rows);
        std::vector<std::uint32_t> counts(cells + 1, 0);
        for (const TBox& box : boxes)
            CellsOf(box, [&](std::size_t c) { ++counts[c + 1]; });
        for (std::size_t c = 0; c < cells; ++c)
            counts[c + 1] += counts[c];
        CellStart = counts;
        CellItems.resize(counts[cells]);
        for (std::size_t i = 0; i < boxes.size(); ++i)
            CellsOf(boxes[i], [&](std::size_t c) { CellItems[counts[c]++] = std::uint32_t(i); });
    }

    template <typename F> void CellsOf(const TBox& box, F&& visit) const {
        const int c0 = CellOf(box.X0, OriginX, Cell, Columns);
        const int c1 = CellOf(box.X1, OriginX, Cell, Columns);
        const int r0 = CellOf(box.Y0, OriginY, Cell, Rows);
        const int r1 = CellOf(box.Y1, OriginY, Cell, Rows);
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column)
                visit(std::size_t(row) * std::size_t(Columns) + std::size_t(column));
    }

    // Every piece filed in a cell the box meets (a piece may come more than
    // once).
    template <typename F> void ForEach(const TBox& box, F&& visit) const {
        if (Columns == 0)
            return;
        const TBox grid{OriginX, OriginY, OriginX + Cell * Columns, OriginY + Cell * Rows};
        if (!box.Meets(grid))
            return;
        CellsOf(box, [&](std::size_t cell) {
            for (std::uint32_t i = CellStart[cell]; i < CellStart[cell + 1]; ++i)
                visit(CellItems[i]);
        });
    }
};

} // namespace

struct TSimWorld::TIndex {
    std::vector<TSegment> Segments;
    TGrid Walls;
    // The tape lines' pieces (Half: half the line's width) and the line of
    // each, in their own grid.
    std::vector<TSegment> LinePieces;
    std::vector<std::uint32_t> LineOf;
    TGrid Lines;
    std::vector<int> SensorBits;
    std::uint32_t Mounted = 0;

    template <typename F> void ForEachNear(const TBox& box, F&& visit) const {
        Walls.ForEach(box, [&](std::uint32_t i) {
            const TSegment& s = Segments[i];
            if (s.Box.Meets(box))
                visit(s);
        });
    }

    // The first parameter at which the path comes within (half thickness +
    // `extra`) of a wall; infinity for none. The path is walked in pieces of
    // a few cells, nearest first, so a long motion stops looking once it has
    // found a contact before the pieces not yet looked at.
    double FirstContact(const TPath& path, double extra, bool insideHits) const {
        double best = Infinity;
        if (Segments.empty())
            return best;
        const double limit = path.Arc ? std::min(path.Total, TwoPi) : path.Length;
        const double length = path.Arc ? limit * path.Rho : limit;
        const double pieces = std::clamp(std::ceil(length / (4 * Walls.Cell)), 1.0, 4096.0);
        const double step = limit / pieces;
        for (int i = 0; i < int(pieces); ++i) {
            const double q0 = step * i;
            const double q1 = i + 1 == int(pieces) ? limit : step * (i + 1);
            ForEachNear(path.BoxOf(q0, q1).Grown(extra), [&](const TSegment& s) {
                EnterCapsule(path, s, s.Half + extra, insideHits, best);
            });
            if (best <= q1)
                break;
        }
        return best;
    }
};

TSimWorld::TSimWorld(TScene scene) : SceneData(std::move(scene)), Index(new TIndex) {
    TIndex& index = *Index;
    // A scene made in code may hold what no file gives (a file's numbers
    // are checked when it is read): a piece that is not finite is left out,
    // a negative thickness taken as none.
    const auto add = [&](const TScenePoint& a, const TScenePoint& b, double half) {
        if (std::isfinite(a.X) && std::isfinite(a.Y) && std::isfinite(b.X) && std::isfinite(b.Y) &&
            std::isfinite(half))
            index.Segments.push_back(MakeSegment(a, b, std::max(half, 0.0)));
    };
    for (const TSceneWall& wall : SceneData.Walls) {
        const double half = wall.ThicknessMm / 2;
        if (wall.PointsMm.size() == 1)
            add(wall.PointsMm[0], wall.PointsMm[0], half);
        for (std::size_t i = 1; i < wall.PointsMm.size(); ++i)
            add(wall.PointsMm[i - 1], wall.PointsMm[i], half);
    }
    std::vector<TBox> boxes;
    for (const TSegment& s : index.Segments)
        boxes.push_back(s.Box);
    // Cells never much smaller than the robot.
    index.Walls.Build(boxes, SceneData.Robot.RadiusMm);

    // The tape lines likewise (a line of one point is a dot).
    boxes.clear();
    for (std::size_t l = 0; l < SceneData.Lines.size(); ++l) {
        const TSceneLine& line = SceneData.Lines[l];
        const auto& points = line.PointsMm;
        const double half = line.WidthMm / 2;
        for (std::size_t i = points.size() > 1 ? 1 : 0; i < points.size(); ++i) {
            const TScenePoint& a = points[i > 0 ? i - 1 : 0];
            const TScenePoint& b = points[i];
            if (!(std::isfinite(a.X) && std::isfinite(a.Y) && std::isfinite(b.X) &&
                  std::isfinite(b.Y) && std::isfinite(half)))
                continue;
            index.LinePieces.push_back(MakeSegment(a, b, std::max(half, 0.0)));
            index.LineOf.push_back(std::uint32_t(l));
            boxes.push_back(index.LinePieces.back().Box);
        }
    }
    index.Lines.Build(boxes, 1.0);
    for (const TSceneSensor& sensor : SceneData.Robot.Sensors) {
        const int bit = SimInputBit(sensor.Input);
        index.SensorBits.push_back(bit);
        if (bit >= 0)
            index.Mounted |= 1u << bit;
    }
}

TSimWorld::~TSimWorld() {
    delete Index;
}

TSceneColour TSimWorld::FloorColourAt(double x, double y) const {
    const TScene& scene = SceneData;
    // The latest line with a piece under the point.
    const TBox at{x, y, x, y};
    std::optional<std::uint32_t> top;
    Index->Lines.ForEach(at, [&](std::uint32_t i) {
        const TSegment& piece = Index->LinePieces[i];
        const std::uint32_t line = Index->LineOf[i];
        if ((!top || line > *top) && piece.Box.Meets(at) &&
            SegmentDistance(piece, x, y) <= piece.Half)
            top = line;
    });
    if (top)
        return scene.Lines[*top].Colour;
    for (auto zone = scene.Zones.rbegin(); zone != scene.Zones.rend(); ++zone) {
        if (zone->Colour && zone->RectMm.Contains(x, y))
            return *zone->Colour;
    }
    const TSceneImage* picture = scene.Floor.Picture.get();
    if (picture && !picture->Empty() &&
        picture->Pixels.size() >= std::size_t(picture->Width) * std::size_t(picture->Height)) {
        const TSceneRect rect = scene.Floor.ImageRectMm.value_or(scene.Floor.RectMm);
        if (rect.Width > 0 && rect.Height > 0 && rect.Contains(x, y)) {
            const double fx = (x - rect.Left) / rect.Width * picture->Width;
            const double fy = (rect.Bottom + rect.Height - y) / rect.Height * picture->Height;
            const int column = std::clamp(int(std::floor(fx)), 0, picture->Width - 1);
            const int row = std::clamp(int(std::floor(fy)), 0, picture->Height - 1);
            const std::uint32_t rgb =
                picture
                    ->Pixels[std::size_t(row) * std::size_t(picture->Width) + std::size_t(column)];
            return TSceneColour{Channel(rgb, 16), Channel(rgb, 8), Channel(rgb, 0)};
        }
    }
    return scene.Floor.Colour;
}

TScenePoint TSimWorld::SensorPoint(const TSceneSensor& sensor, const TSimPose& pose) const {
    const double h = Radians(pose.HeadingDeg);
    // Right of the robot is (cos h, sin h), ahead (-sin h, cos h).
    const double c = std::cos(h), s = std::sin(h);
    return TScenePoint{pose.XMm + sensor.AtMm.X * c - sensor.AtMm.Y * s,
                       pose.YMm + sensor.AtMm.X * s + sensor.AtMm.Y * c};
}

double TSimWorld::SensorDirectionDeg(const TSceneSensor& sensor, const TSimPose& pose) const {
    return pose.HeadingDeg + sensor.DirectionDeg;
}

std::int16_t TSimWorld::SensorValue(const TSceneSensor& sensor, const TSimPose& pose) const {
    const TScenePoint at = SensorPoint(sensor, pose);
    const int on = sensor.On != 0 ? 1 : 0;
    switch (sensor.Kind) {
    case TSceneSensorKind::Floor: {
        const TSceneColour colour = FloorColourAt(at.X, at.Y);
        const double level = (299.0 * colour.R + 587.0 * colour.G + 114.0 * colour.B) / 1000.0;
        return std::int16_t(std::lround(level * 1023.0 / 255.0));
    }
    case TSceneSensorKind::Light: {
        const double direction = Radians(SensorDirectionDeg(sensor, pose));
        const double lx = -std::sin(direction), ly = std::cos(direction);
        double sum = 0;
        for (const TSceneLight& light : SceneData.Lights) {
            const double dx = light.AtMm.X - at.X, dy = light.AtMm.Y - at.Y;
            const double d2 = dx * dx + dy * dy;
            // A light right on the sensor shines straight into it.
            const double cosine = d2 > 0 ? (lx * dx + ly * dy) / std::sqrt(d2) : 1.0;
            if (cosine > 0)
                sum += light.Intensity * cosine * 10000.0 / (d2 + 10000.0);
        }
        return std::int16_t(std::clamp<long>(std::lround(sum), 0, 1023));
    }
    case TSceneSensorKind::Bumper: {
        bool touching = false;
        const TBox box = TBox{at.X, at.Y, at.X, at.Y}.Grown(BumperReachMm);
        Index->ForEachNear(box, [&](const TSegment& s) {
            if (!touching && SegmentDistance(s, at.X, at.Y) <= s.Half + BumperReachMm)
                touching = true;
        });
        return std::int16_t(touching ? on : 1 - on);
    }
    case TSceneSensorKind::Obstacle: {
        TPath ray;
        ray.Px = at.X;
        ray.Py = at.Y;
        const double direction = Radians(SensorDirectionDeg(sensor, pose));
        ray.Dx = -std::sin(direction);
        ray.Dy = std::cos(direction);
        // A range no file gives (not a number, infinite) looks nowhere or
        // as far as a floor can be.
        ray.Length = sensor.RangeMm > 0 ? std::min(sensor.RangeMm, 1e15) : 0.0;
        const bool seen = Index->FirstContact(ray, 0.0, true) <= ray.Length;
        return std::int16_t(seen ? on : 1 - on);
    }
    }
    return 0;
}

void TSimWorld::ReadSensors(const TSimPose& pose, TSimInputs& inputs) const {
    const auto& sensors = SceneData.Robot.Sensors;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const int bit = Index->SensorBits[i];
        if (bit < 0)
            continue;
        const std::int16_t value = SensorValue(sensors[i], pose);
        if (bit < SimInputBitMic)
            inputs.Pc[std::size_t(bit)] = value;
        else if (bit == SimInputBitMic)
            inputs.Mic = value;
        else
            inputs.Adc[std::size_t(bit - SimInputBitAdc0)] = value;
    }
}

bool TSimWorld::Mounted(std::string_view input) const {
    const int bit = SimInputBit(input);
    return bit >= 0 && (Index->Mounted >> bit & 1u) != 0;
}

std::uint32_t TSimWorld::MountedBits() const {
    return Index->Mounted;
}

int TSimWorld::SensorBit(std::size_t sensor) const {
    return sensor < Index->SensorBits.size() ? Index->SensorBits[sensor] : -1;
}

bool TSimWorld::Touching(double x, double y, double marginMm) const {
    const double reach = SceneData.Robot.RadiusMm + marginMm;
    bool touching = false;
    Index->ForEachNear(TBox{x, y, x, y}.Grown(reach), [&](const TSegment& s) {
        if (!touching && SegmentDistance(s, x, y) <= s.Half + reach)
            touching = true;
    });
    return touching;
}

double TSimWorld::Clearance(double x, double y, double reachMm) const {
    const double body = SceneData.Robot.RadiusMm + ContactGapMm;
    double clear = reachMm;
    Index->ForEachNear(TBox{x, y, x, y}.Grown(body + reachMm), [&](const TSegment& s) {
        clear = std::min(clear, SegmentDistance(s, x, y) - s.Half - body);
    });
    return clear;
}

double TSimWorld::FreeShare(const TSimPose& from, double v, double omega, double seconds) const {
    if (!(seconds > 0) || v == 0.0 || Index->Segments.empty())
        return 1.0;
    const TPath path = MakePath(from, v, omega, seconds);
    const double limit = path.Limit();
    if (!(limit > 0))
        return 1.0;
    const double first = Index->FirstContact(path, SceneData.Robot.RadiusMm + ContactGapMm, false);
    if (first >= limit)
        return 1.0;
    return std::clamp(first / limit, 0.0, 1.0);
}

bool TSimWorld::InsideZone(std::size_t zone, double x, double y) const {
    return zone < SceneData.Zones.size() && SceneData.Zones[zone].RectMm.Contains(x, y);
}

std::optional<double> TSimWorld::ZoneEntryShare(std::size_t zone, const TSimPose& from, double v,
                                                double omega, double seconds) const {
    if (zone >= SceneData.Zones.size())
        return std::nullopt;
    const TSceneRect& r = SceneData.Zones[zone].RectMm;
    if (r.Contains(from.XMm, from.YMm))
        return 0.0;
    if (!(seconds > 0) || v == 0.0)
        return std::nullopt;
    const double right = r.Left + r.Width, top = r.Bottom + r.Height;
    const double h = Radians(from.HeadingDeg);
    if (omega == 0.0) {
        // Where the line is within both slabs, in seconds.
        const double vx = -v * std::sin(h), vy = v * std::cos(h);
        double t0 = 0, t1 = seconds;
        const auto slab = [&](double p, double vel, double lo, double hi) {
            if (vel == 0) {
                if (p < lo || p > hi)
                    t0 = Infinity;
                return;
            }
            double a = (lo - p) / vel, b = (hi - p) / vel;
            if (a > b)
                std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        };
        slab(from.XMm, vx, r.Left, right);
        slab(from.YMm, vy, r.Bottom, top);
        if (t0 > t1)
            return std::nullopt;
        return std::clamp(t0 / seconds, 0.0, 1.0);
    }
    // The point is C + q (cos a, sin a) with a = h + omega t; the first time
    // inside is when it first crosses an edge within the rectangle.
    const double q = v / omega;
    const double cx = from.XMm - q * std::cos(h), cy = from.YMm - q * std::sin(h);
    const double speed = std::abs(omega);
    const double sign = omega > 0 ? 1.0 : -1.0;
    constexpr double Edge = 1e-9;
    double best = Infinity;
    const auto consider = [&](double a) {
        const double x = cx + q * std::cos(a), y = cy + q * std::sin(a);
        if (x < r.Left - Edge || x > right + Edge || y < r.Bottom - Edge || y > top + Edge)
            return;
        const double t = Mod2Pi(sign * (a - h)) / speed;
        if (t <= seconds)
            best = std::min(best, t);
    };
    for (const double x : {r.Left, right}) {
        const double k = (x - cx) / q;
        if (std::abs(k) <= 1) {
            const double a = std::acos(k);
            consider(a);
            consider(-a);
        }
    }
    for (const double y : {r.Bottom, top}) {
        const double k = (y - cy) / q;
        if (std::abs(k) <= 1) {
            const double a = std::asin(k);
            consider(a);
            consider(Pi - a);
        }
    }
    if (best == Infinity)
        return std::nullopt;
    return std::clamp(best / seconds, 0.0, 1.0);
}
