#include "sky/track.h"

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "sky/delta_t.h"

namespace zorval::sky {

namespace {

// Nodes every 4 days. With positions and velocities at four nodes the interpolant is of
// degree 7; its error is below 2" for the moon (whose shortest large term, the variation, has
// a period of 14.8 days) and far below for the sun: under 0.2 s of a rising time.
constexpr double kNodeDays = 4.0;
constexpr double kNodeSeconds = kNodeDays * ERFA_DAYSEC;

// Nodes and frames lie on fixed lattices (multiples of 4 and of 64 days from 1970-01-01 0 h UT),
// whatever the interval asked for: a place at an instant is the same, to the bit, from every
// track that covers it.
// The precession-nutation matrix is taken every 16 nodes (64 days) and interpolated linearly:
// precession moves the pole 20" a year, smoothly; the nutation terms that bend between two
// such nodes (the half-year and fortnight terms) stay under 1".
constexpr int kFrameEvery = 16;

// Moon/Earth mass ratio (IAU 2009 system of constants): the Earth sits this fraction of the
// Moon's geocentric vector from the Earth-Moon barycentre, towards the Moon's opposite side.
constexpr double kMoonEarthMassRatio = 0.0123000371;
constexpr double kEarthFromBarycentre = kMoonEarthMassRatio / (1.0 + kMoonEarthMassRatio);

// The Hermite nodes of a piece, in units of the node spacing from its first node.
constexpr std::array<double, 8> kZ = {-1.0, -1.0, 0.0, 0.0, 1.0, 1.0, 2.0, 2.0};

// Unix epoch as a Julian date.
constexpr double kJulianDate1970 = 2440587.5;

using Matrix = double[3][3];

struct Node {
  double p[3];  // au
  double v[3];  // au per day
};

// The rotation from the GCRS to the CIRS at a TT date: IAU 2006 precession and IAU 2000B
// nutation (77 terms; within 1 mas of 2000A near 2000, and far below what rising times feel).
void celestialToIntermediate(double tt1, double tt2, Matrix& rc2i) {
  double dpsi = 0.0;
  double deps = 0.0;
  eraNut00b(tt1, tt2, &dpsi, &deps);
  double epsa = 0.0;
  double rb[3][3], rp[3][3], rbp[3][3], rn[3][3], rbpn[3][3];
  eraPn06(tt1, tt2, dpsi, deps, &epsa, rb, rp, rbp, rn, rbpn);
  double x = 0.0;
  double y = 0.0;
  eraBpn2xy(rbpn, &x, &y);
  eraC2ixys(x, y, eraS06(tt1, tt2, x, y), rc2i);
}

// Light time and aberration at once: the apparent place of a body seen from the moving Earth
// is, to first order, its geometric place less its geocentric velocity times the light time.
void apparent(double p[3], const double v[3]) {
  const double lightDays = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) / ERFA_DC;
  for (int i = 0; i < 3; ++i) {
    p[i] -= lightDays * v[i];
  }
}

void rotate(const Matrix& r, const double in[3], double out[3]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = r[i][0] * in[0] + r[i][1] * in[1] + r[i][2] * in[2];
  }
}

// The Newton divided differences of the Hermite data of four nodes (positions and
// velocities, in units of the node spacing) for one coordinate.
void hermite(const std::array<double, 4>& f, const std::array<double, 4>& df, double* c,
             int stride) {
  double q[8][8];
  for (int i = 0; i < 8; ++i) {
    q[i][0] = f[static_cast<size_t>(i / 2)];
  }
  for (int i = 1; i < 8; ++i) {
    q[i][1] = (i % 2 == 1) ? df[static_cast<size_t>(i / 2)]
                           : (q[i][0] - q[i - 1][0]) / (kZ[static_cast<size_t>(i)] - kZ[static_cast<size_t>(i - 1)]);
  }
  for (int j = 2; j < 8; ++j) {
    for (int i = j; i < 8; ++i) {
      q[i][j] = (q[i][j - 1] - q[i - 1][j - 1]) /
                (kZ[static_cast<size_t>(i)] - kZ[static_cast<size_t>(i - j)]);
    }
  }
  for (int j = 0; j < 8; ++j) {
    c[j * stride] = q[j][j];
  }
}

}  // namespace

Instant2 julianDates(double utcSeconds) {
  Instant2 out;
  const double days = std::floor(utcSeconds / ERFA_DAYSEC);
  out.ut1 = kJulianDate1970 + days;
  out.ut2 = (utcSeconds - days * ERFA_DAYSEC) / ERFA_DAYSEC;
  const double year = 2000.0 + (out.ut1 - ERFA_DJ00 + out.ut2) / ERFA_DJY;
  out.tt1 = out.ut1;
  out.tt2 = out.ut2 + deltaTSeconds(year) / ERFA_DAYSEC;
  return out;
}

void intermediateFromCelestial(const Instant2& when, const double in[3], double out[3]) {
  Matrix m;
  celestialToIntermediate(when.tt1, when.tt2, m);
  rotate(m, in, out);
}

Track::Track(double fromUtc, double toUtc, Bodies bodies) {
  const double margin = kMarginDays * ERFA_DAYSEC;
  base_ = std::floor((fromUtc - margin) / kNodeSeconds) * kNodeSeconds - kNodeSeconds;
  // Nodes 0 .. nodeCount - 1; the pieces 1 .. nodeCount - 3 reach from node 1 to node
  // nodeCount - 2, past toUtc + margin.
  const int nodeCount =
      static_cast<int>(std::ceil((toUtc + margin - base_) / kNodeSeconds)) + 2;
  pieceCount_ = nodeCount - 3;

  // The frame at every kFrameEvery-th node of the lattice, from the one at or before node 0 to
  // the one after the last node.
  const double frameSeconds = kFrameEvery * kNodeSeconds;
  const double firstFrame = std::floor(base_ / frameSeconds) * frameSeconds;
  const int frameCount =
      static_cast<int>(std::floor((base_ + (nodeCount - 1) * kNodeSeconds - firstFrame) / frameSeconds)) + 2;
  std::vector<std::array<std::array<double, 3>, 3>> frames(static_cast<size_t>(frameCount));
  for (int j = 0; j < frameCount; ++j) {
    const Instant2 when = julianDates(firstFrame + j * frameSeconds);
    Matrix m;
    celestialToIntermediate(when.tt1, when.tt2, m);
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) {
        frames[static_cast<size_t>(j)][static_cast<size_t>(r)][static_cast<size_t>(k)] = m[r][k];
      }
    }
  }

  const bool wantSun = (static_cast<int>(bodies) & static_cast<int>(Bodies::sun)) != 0;
  const bool wantMoon = (static_cast<int>(bodies) & static_cast<int>(Bodies::moon)) != 0;
  std::vector<Node> sunNodes(static_cast<size_t>(nodeCount));
  std::vector<Node> moonNodes(static_cast<size_t>(nodeCount));
  for (int k = 0; k < nodeCount; ++k) {
    const Instant2 when = julianDates(base_ + k * kNodeSeconds);
    // The frame of this node, between its two frame nodes.
    Matrix rc2i;
    const int sinceFirst = static_cast<int>(std::lround((base_ + k * kNodeSeconds - firstFrame) / kNodeSeconds));
    const int j = sinceFirst / kFrameEvery;
    const double w = static_cast<double>(sinceFirst % kFrameEvery) / kFrameEvery;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        const double a = frames[static_cast<size_t>(j)][static_cast<size_t>(r)][static_cast<size_t>(c)];
        const double b = frames[static_cast<size_t>(j + 1)][static_cast<size_t>(r)][static_cast<size_t>(c)];
        rc2i[r][c] = a + w * (b - a);
      }
    }
    // The moon: geocentric, GCRS (the sun needs it too, for the Earth's offset).
    double moon[2][3];
    eraMoon98(when.tt1, when.tt2, moon);
    if (wantSun) {
      // The sun seen from the Earth: minus the Earth's heliocentric place, which is the
      // Earth-Moon barycentre's (Simon et al. 1994) less the Earth's offset from it.
      double emb[2][3];
      eraPlan94(when.tt1, when.tt2, 3, emb);
      double p[3];
      double v[3];
      for (int i = 0; i < 3; ++i) {
        p[i] = -(emb[0][i] - kEarthFromBarycentre * moon[0][i]);
        v[i] = -(emb[1][i] - kEarthFromBarycentre * moon[1][i]);
      }
      apparent(p, v);
      rotate(rc2i, p, sunNodes[static_cast<size_t>(k)].p);
      rotate(rc2i, v, sunNodes[static_cast<size_t>(k)].v);
    }
    if (wantMoon) {
      apparent(moon[0], moon[1]);
      rotate(rc2i, moon[0], moonNodes[static_cast<size_t>(k)].p);
      rotate(rc2i, moon[1], moonNodes[static_cast<size_t>(k)].v);
    }
  }

  // The pieces.
  const auto build = [this](const std::vector<Node>& nodes, std::vector<Piece>& pieces) {
    pieces.resize(static_cast<size_t>(pieceCount_));
    for (int i = 1; i <= pieceCount_; ++i) {
      for (int axis = 0; axis < 3; ++axis) {
        std::array<double, 4> f{};
        std::array<double, 4> df{};
        for (int n = 0; n < 4; ++n) {
          const Node& node = nodes[static_cast<size_t>(i - 1 + n)];
          f[static_cast<size_t>(n)] = node.p[axis];
          df[static_cast<size_t>(n)] = node.v[axis] * kNodeDays;
        }
        hermite(f, df, &pieces[static_cast<size_t>(i - 1)].c[0][axis], 3);
      }
    }
  };
  if (wantSun) {
    build(sunNodes, sun_);
  }
  if (wantMoon) {
    build(moonNodes, moon_);
  }
}

Motion Track::at(Body body, double utcSeconds) const {
  const std::vector<Piece>& pieces = body == Body::sun ? sun_ : moon_;
  Motion out{};
  if (pieces.empty()) {
    return out;
  }
  const double nodes = (utcSeconds - base_) / kNodeSeconds;
  const int i = std::clamp(static_cast<int>(std::floor(nodes)), 1, pieceCount_);
  const double s = nodes - i;
  const Piece& piece = pieces[static_cast<size_t>(i - 1)];
  for (int axis = 0; axis < 3; ++axis) {
    // Horner's rule on the Newton form, with its derivative.
    double p = piece.c[7][axis];
    double dp = 0.0;
    for (int j = 6; j >= 0; --j) {
      const double x = s - kZ[static_cast<size_t>(j)];
      dp = dp * x + p;
      p = p * x + piece.c[j][axis];
    }
    out.position[axis] = p;
    out.velocity[axis] = dp / kNodeSeconds;
  }
  return out;
}

}  // namespace zorval::sky
