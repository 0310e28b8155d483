/*
 * Draws the scene before and after the split side by side as one SVG text, each from the front and
 * from the side. RenderSvg first finds the box around both scenes, then derives the scales and the
 * page size, and then lets the drawing helpers append their elements to one string. SVG paints in
 * document order, so what is appended later covers what came before. Both scenes share one
 * Colours, which keeps a chain of the same name in the same colour.
 */
#include "runner/report/Svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "runner/common/InputError.h"

namespace orvane::runner {

namespace {

using Eigen::Vector3d;

// Distinct colours, readable on white.
const char* const kPalette[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e",
                                "#17becf", "#8c564b", "#e377c2", "#bcbd22", "#7f7f7f"};
// For points without a deformer to go by, and for deformers outside any chain.
const char kNoChain[] = "#9a9a9a";

constexpr double kPanel = 440.0;  // square drawing area of one view
constexpr double kGap = 36.0;
constexpr double kTop = 70.0;
constexpr double kLeft = 24.0;

// Two decimals are a hundredth of a page unit. snprintf cuts off what does not fit in the buffer.
// SVG needs a dot as the decimal point, so this counts on a numeric locale that writes one.
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// text as SVG text: names shown as Printable shows them, XML's own
// characters as entities.
std::string Escape(const std::string& shown) {
  const std::string text = Printable(shown);
  std::string out;
  // Going character by character over the source keeps the "&" of an entity just written from
  // being escaped again.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Maps scene coordinates to the page. RenderSvg fills it by position, so the order of the members
// matters. With x0 24, centre 0 and scale 10, a point at 3 lands at 24 + 220 + 30 = 274.
struct View {
  int horizontal;  // coordinate index drawn left to right
  double x0, y0;   // top left corner of the panel
  double height;   // of the panel; its width is kPanel
  Vector3d centre;
  double scale;
  double X(const Vector3d& p) const {
    return x0 + kPanel / 2 + (p[horizontal] - centre[horizontal]) * scale;
  }
  // Subtracts because SVG's y grows downwards while the scene's Y points up. The 10 moves the
  // drawing down, away from the panel's title.
  double Y(const Vector3d& p) const { return y0 + 10 + height / 2 - (p.y() - centre.y()) * scale; }
};

class Colours {
 public:
  // Colours are handed out in the order chains are first asked for, so the drawing order decides
  // them. The palette has ten, so the eleventh chain gets index 10 % 10 = 0, the first colour
  // again.
  const char* Of(const std::string& chain) {
    if (chain.empty()) return kNoChain;
    auto it = index_.find(chain);
    if (it == index_.end()) it = index_.emplace(chain, index_.size()).first;
    return kPalette[it->second % (sizeof kPalette / sizeof kPalette[0])];
  }

 private:
  std::map<std::string, size_t> index_;
};

// The white stroke is painted before the fill and so forms a rim that keeps a name readable over
// lines. Only text is escaped; colour and anchor go in as they are.
void Label(std::string& out, double x, double y, const std::string& text, const char* colour,
           int size = 12, const char* anchor = "middle") {
  out += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + std::to_string(size) +
         "\" text-anchor=\"" + anchor + "\" fill=\"" + colour +
         "\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\">" + Escape(text) +
         "</text>\n";
}

void DrawPanel(std::string& out, const SceneCapture& scene, const View& view, Colours& colours,
               const std::string& title) {
  out += "<rect x=\"" + Num(view.x0) + "\" y=\"" + Num(view.y0) + "\" width=\"" + Num(kPanel) +
         "\" height=\"" + Num(view.height) + "\" fill=\"#fbfbf8\" stroke=\"#cccccc\"/>\n";
  Label(out, view.x0 + 8, view.y0 + 18, title, "#444444", 13, "start");
  // Mesh points, coloured by their heaviest deformer's chain over all their
  // envelopes (the first of equal weights).
  for (const MeshCapture& m : scene.meshes) {
    for (size_t p = 0; p < m.rest.size(); ++p) {
      const char* colour = kNoChain;
      const std::string* chain = nullptr;
      double heaviest = 0.0;
      for (const EnvelopeCapture& e : m.envelopes) {
        const size_t count = e.deformers.size();
        // An envelope with fewer weight rows than the mesh has deformed points has no say in the
        // points beyond them.
        for (size_t d = 0; d < count && p < e.weights.Points(); ++d) {
          // The first deformer is taken whatever its weight, so a point with only zero weights
          // still gets a chain. Weights of 0.2, 0.5 and 0.5 choose the second deformer.
          if (!chain || e.weights.At(p, d) > heaviest) {
            chain = &e.deformerChains[d];
            heaviest = e.weights.At(p, d);
          }
        }
      }
      if (chain) colour = colours.Of(*chain);
      out += "<circle cx=\"" + Num(view.X(m.rest[p])) + "\" cy=\"" + Num(view.Y(m.rest[p])) +
             "\" r=\"2.2\" fill=\"" + colour + "\" fill-opacity=\"0.55\"/>\n";
    }
  }
  for (const ChainCapture& c : scene.chains) {
    const char* colour = colours.Of(c.root);
    for (size_t b = 0; b < c.bones.size(); ++b) {
      out += "<line x1=\"" + Num(view.X(c.boneStarts[b])) + "\" y1=\"" +
             Num(view.Y(c.boneStarts[b])) + "\" x2=\"" + Num(view.X(c.boneTips[b])) + "\" y2=\"" +
             Num(view.Y(c.boneTips[b])) + "\" stroke=\"" + colour +
             "\" stroke-width=\"5\" stroke-linecap=\"round\"/>\n";
    }
    // A loop of its own, after all the bones' lines, so that the joint circles lie on top of the
    // thick strokes.
    for (size_t b = 0; b < c.bones.size(); ++b) {
      out += "<circle cx=\"" + Num(view.X(c.boneStarts[b])) + "\" cy=\"" +
             Num(view.Y(c.boneStarts[b])) + "\" r=\"4.5\" fill=\"white\" stroke=\"" + colour +
             "\" stroke-width=\"2.5\"/>\n";
    }
    // The root as a square, the effector as a diamond.
    const double rx = view.X(c.rootAt), ry = view.Y(c.rootAt);
    out += "<rect x=\"" + Num(rx - 6) + "\" y=\"" + Num(ry - 6) +
           "\" width=\"12\" height=\"12\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"2\"/>\n";
    const double ex = view.X(c.effectorAt), ey = view.Y(c.effectorAt);
    out += "<polygon points=\"" + Num(ex) + "," + Num(ey - 7) + " " + Num(ex + 7) + "," + Num(ey) +
           " " + Num(ex) + "," + Num(ey + 7) + " " + Num(ex - 7) + "," + Num(ey) + "\" fill=\"" +
           colour + "\" fill-opacity=\"0.35\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
  }
  // Names last, so that no line hides them.
  for (const ChainCapture& c : scene.chains) {
    const char* colour = colours.Of(c.root);
    for (size_t b = 0; b < c.bones.size(); ++b) {
      // Beside the bone's middle, on its right (or above a level bone).
      const Vector3d mid = (c.boneStarts[b] + c.boneTips[b]) / 2;
      double dx = view.X(c.boneTips[b]) - view.X(c.boneStarts[b]);
      double dy = view.Y(c.boneTips[b]) - view.Y(c.boneStarts[b]);
      const double length = std::hypot(dx, dy);
      // Used when the bone has no length on the page, as when it points straight at the viewer:
      // the name then goes above it.
      double px = 0.0, py = -1.0;
      if (length > 1e-9) {
        // The bone's direction turned by a quarter and made one unit long, then flipped if needed
        // to point right, or up for a level bone. A bone running straight down the page gives (-1,
        // 0), flipped to (1, 0); one running right gives (0, 1), flipped to (0, -1).
        px = -dy / length;
        py = dx / length;
        if (px < 0 || (px == 0 && py > 0)) {
          px = -px;
          py = -py;
        }
      }
      // True for bones more than 30 degrees from level on the page. Their names start 10 units
      // away and run to the right, lowered by 4 because y sets the text's baseline; the others are
      // centred above.
      const bool beside = px > 0.5;
      Label(out, view.X(mid) + px * 10, view.Y(mid) + py * 10 + (beside ? 4 : 0), c.bones[b],
            colour, 12, beside ? "start" : "middle");
    }
    // The root's name below left, the effector's above right: where a
    // chain was split both stand on the same spot.
    Label(out, view.X(c.rootAt) - 7, view.Y(c.rootAt) + 19, c.root, colour, 10, "end");
    Label(out, view.X(c.effectorAt) + 9, view.Y(c.effectorAt) - 9, c.effector, colour, 10, "start");
  }
  for (const NullCapture& n : scene.nulls) {
    const double x = view.X(n.at), y = view.Y(n.at);
    out += "<path d=\"M" + Num(x - 5) + " " + Num(y) + "H" + Num(x + 5) + "M" + Num(x) + " " +
           Num(y - 5) + "V" + Num(y + 5) + "\" stroke=\"#333333\" stroke-width=\"2\"/>\n";
    Label(out, x + 8, y - 6, n.name, "#333333", 10, "start");
  }
}

void Extend(Vector3d& lo, Vector3d& hi, const Vector3d& p) {
  lo = lo.cwiseMin(p);
  hi = hi.cwiseMax(p);
}

// Only ever widens lo and hi, so calling it for one scene after the other gives the box around
// both. Names are not counted; the margins in RenderSvg leave them some room.
void Bounds(const SceneCapture& s, Vector3d& lo, Vector3d& hi) {
  for (const ChainCapture& c : s.chains) {
    Extend(lo, hi, c.rootAt);
    Extend(lo, hi, c.effectorAt);
    for (const Vector3d& p : c.boneTips) Extend(lo, hi, p);
    for (const Vector3d& p : c.boneStarts) Extend(lo, hi, p);
  }
  for (const NullCapture& n : s.nulls) Extend(lo, hi, n.at);
  for (const MeshCapture& m : s.meshes) {
    for (const Vector3d& p : m.rest) Extend(lo, hi, p);
  }
}

void Legend(std::string& out, const SceneCapture& scene, Colours& colours, double x, double y) {
  for (const ChainCapture& c : scene.chains) {
    const char* colour = colours.Of(c.root);
    out += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y - 10) +
           "\" width=\"14\" height=\"10\" fill=\"" + colour + "\"/>\n";
    std::string text = "chain " + c.root + ":";
    for (const std::string& b : c.bones) text += " " + b;
    text += " (effector " + c.effector + ")";
    Label(out, x + 20, y, text, "#333333", 12, "start");
    // The line step matches the 17.0 per legend line in RenderSvg's height; change both together.
    y += 17;
  }
}

}  // namespace

std::string RenderSvg(const SceneCapture& before, const SceneCapture& after) {
  // An inside-out box, so that the first point sets both corners.
  Vector3d lo = Vector3d::Constant(1e300), hi = Vector3d::Constant(-1e300);
  Bounds(before, lo, hi);
  Bounds(after, lo, hi);
  // Still inside out means that neither scene had a point; the box then shrinks to the origin.
  if (lo.x() > hi.x()) lo = hi = Vector3d::Zero();
  const Vector3d centre = (lo + hi) / 2;
  // Each view as large as its panel allows; before and after to one scale.
  Vector3d extent = hi - lo;
  const double largest = std::max(extent.maxCoeff(), 1e-9);
  // A flat scene would otherwise divide by zero below. An arm 10 long in X and flat in Z gets a Z
  // extent of 0.5.
  extent = extent.cwiseMax(Vector3d::Constant(0.05 * largest));
  const double room = kPanel - 60;
  // The tighter axis decides. Extents of 10, 2 and 0.5 give a front scale of min(38, 190) = 38 and
  // a side scale of min(760, 190) = 190, so front and side are not to one scale. The panel is then
  // 2 * 190 + 70 = 450 high, the most it can be.
  const double frontScale = std::min(room / extent.x(), room / extent.y());
  const double sideScale = std::min(room / extent.z(), room / extent.y());
  const double panelHeight = extent.y() * std::max(frontScale, sideScale) + 70;
  // The longer legend sets the height, as the two stand next to each other.
  const size_t legendLines = std::max(before.chains.size(), after.chains.size());
  const double width = kLeft * 2 + kPanel * 4 + kGap * 3;
  const double height = kTop + panelHeight + 40 + 17.0 * static_cast<double>(legendLines) + 20;

  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width) +
                    "\" height=\"" + Num(height) + "\" viewBox=\"0 0 " + Num(width) + " " +
                    Num(height) + "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  Colours colours;
  const SceneCapture* scenes[] = {&before, &after};
  const char* titles[] = {"Before the split", "After the split"};
  for (int s = 0; s < 2; ++s) {
    // Each scene takes two panels and two gaps, so the second starts at 24 + 2 * 476 = 976.
    const double x0 = kLeft + s * 2 * (kPanel + kGap);
    Label(out, x0 + kPanel + kGap / 2, 36, titles[s], "#111111", 20);
    View front{0, x0, kTop, panelHeight, centre, frontScale};
    View side{2, x0 + kPanel + kGap, kTop, panelHeight, centre, sideScale};
    DrawPanel(out, *scenes[s], front, colours, "front (X right, Y up)");
    DrawPanel(out, *scenes[s], side, colours, "side (Z right, Y up)");
    Legend(out, *scenes[s], colours, x0, kTop + panelHeight + 30);
  }
  // The middle of the gap between the scenes: 24 + 880 + 54 = 958, halfway between 940 and 976.
  const double divider = kLeft + 2 * kPanel + 1.5 * kGap;
  out += "<line x1=\"" + Num(divider) + "\" y1=\"16\" x2=\"" + Num(divider) + "\" y2=\"" +
         Num(height - 10) + "\" stroke=\"#999999\" stroke-dasharray=\"6 4\"/>\n";
  out += "</svg>\n";
  return out;
}

}  // namespace orvane::runner
