// The particle simulator: fixed arithmetic, one generator per emitter, so the same calls
// always give the same particles.
#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/magic/MagicInternal.h"

namespace magic::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

float Random01(Emitter& e) { return static_cast<float>(SplitMix(e.rng) >> 40) * (1.0f / 16777216.0f); }

uint32_t LerpColor(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    double ca = static_cast<double>((a >> shift) & 0xFFu);
    double cb = static_cast<double>((b >> shift) & 0xFFu);
    double c = std::floor(ca + (cb - ca) * t + 0.5);
    c = std::clamp(c, 0.0, 255.0);
    out |= static_cast<uint32_t>(c) << shift;
  }
  return out;
}

Particle Spawn(Emitter& e, const TypeDef& t) {
  Particle p;
  p.x = e.position.x;
  p.y = e.position.y;
  double angle =
      static_cast<double>(e.direction_deg) + t.dir_deg + (static_cast<double>(Random01(e)) - 0.5) * t.spread_deg;
  double rad = angle * kPi / 180.0;
  // Counter-clockwise on a y-down screen: 90 degrees points up.
  LaunchVelocity(rad, t.speed, p.vx, p.vy);
  return p;
}

// Whether every value in [lo, hi] rounds to one float (the sign of a zero counts); that
// float in out.
bool OneFloat(double lo, double hi, float& out) {
  const float a = static_cast<float>(lo);
  if (std::bit_cast<uint32_t>(a) != std::bit_cast<uint32_t>(static_cast<float>(hi))) return false;
  out = a;
  return true;
}

// What a step adds for each type, worked out once a step rather than once a particle.
struct TypeStep {
  double life_ms;
  float gx, gy, turn;
  int group;
  bool turns;
};

// Steps n particles of one gravity, moving them from `from` down to `to` (to <= from).
void MoveParticles(Particle* to, const Particle* from, size_t n, float gx, float gy, float dts) {
  for (size_t j = 0; j < n; ++j) {
    Particle p = from[j];
    p.vx += gx;
    p.vy += gy;
    p.x += p.vx * dts;
    p.y += p.vy * dts;
    to[j] = p;
  }
}

// Ages the runs of any emitter; the dead ones leave in order. The particles of live runs
// next to each other that move alike (one gravity) are moved down and stepped as one stretch.
void StepRuns(Emitter& e, const TypeStep* steps, double dt_ms, float dts) {
  Run* runs = e.runs.data();
  const size_t first = e.run_front;
  const size_t run_total = e.runs.size();
  Particle* particles = e.particles.data();
  float* angles = e.angles.data();
  const bool turning = e.def->turns;
  size_t kept_runs = 0, read = 0, kept = 0;
  size_t stretch_read = 0, stretch_kept = 0;
  const TypeStep* stretch = nullptr;
  auto move_stretch = [&] {
    if (stretch != nullptr)
      MoveParticles(particles + stretch_kept, particles + stretch_read, read - stretch_read, stretch->gx, stretch->gy,
                    dts);
    stretch = nullptr;
  };
  for (size_t r = first; r < run_total; ++r) {
    Run run = runs[r];
    const size_t n = static_cast<size_t>(run.count);
    run.age_ms += dt_ms;
    const TypeStep& s = steps[static_cast<size_t>(run.type)];
    if (run.age_ms >= s.life_ms) {
      move_stretch();
      read += n;
      continue;
    }
    if (stretch == nullptr || stretch->group != s.group) {
      move_stretch();
      stretch = &s;
      stretch_read = read;
      stretch_kept = kept;
    }
    runs[kept_runs++] = run;
    if (turning) {
      // An angle of a type that does not turn stays 0: only the others are summed.
      const float turn = s.turn;
      for (size_t j = 0; j < n; ++j) {
        float angle = angles[read + j];
        if (s.turns) {
          // fmod leaves a value inside (-360, 360) as it is: only the others need the call.
          const float turned = angle + turn;
          angle = turned < 360.0f && turned > -360.0f ? turned : std::fmod(turned, 360.0f);
        }
        angles[kept + j] = angle;
      }
    }
    read += n;
    kept += n;
  }
  move_stretch();
  e.runs.resize(kept_runs);
  e.run_front = 0;
  e.particles.resize(kept);
  if (turning) e.angles.resize(kept);
}

// Steps longer than this many to a life are not counted out: such an emitter sums its ages.
constexpr uint32_t kMaxSteadySteps = 4096;

// Starts steady ages for steps of dt_ms, when there are no live runs and a life is not too
// many of them.
void BeginSteady(Emitter& e, double dt_ms, double life_ms) {
  if (e.steady_dt != dt_ms) {
    e.steady_dt = dt_ms;
    e.steady_steps = 0;
    double age = 0.0;
    for (uint32_t k = 1; k <= kMaxSteadySteps; ++k) {
      age += dt_ms;
      if (age >= life_ms) {
        e.steady_steps = k;
        break;
      }
    }
  }
  e.steady = e.steady_steps != 0;
  e.clock = 0;
}

// Calls f(run index, age) for each live run of steady ages, from the youngest: the sums of
// their step counts from 0, one sum shared by all.
template <class F>
void ForSteadyAges(const Emitter& e, F f) {
  double age = 0.0;
  uint32_t summed = 0;
  for (size_t r = e.runs.size(); r-- > e.run_front;) {
    const uint32_t since = e.clock - e.runs[r].born;
    for (; summed < since; ++summed) age += e.steady_dt;
    f(r, age);
  }
}

void LeaveSteady(Emitter& e) {
  ForSteadyAges(e, [&](size_t r, double age) { e.runs[r].age_ms = age; });
  e.steady = false;
}

void PushRun(Emitter& e, const Run& run) {
  std::vector<Run>& runs = e.runs;
  if (runs.size() == runs.capacity() && e.run_front > 0) {
    // The dead runs at the front make room; when the live ones fill half of it, a block
    // twice as long takes them.
    const auto live = runs.begin() + e.run_front;
    if ((runs.size() - e.run_front) * 2 > runs.capacity()) {
      std::vector<Run> longer;
      longer.reserve(runs.capacity() * 2);
      longer.assign(live, runs.end());
      runs.swap(longer);
    } else {
      runs.erase(runs.begin(), live);
    }
    e.run_front = 0;
  }
  runs.push_back(run);
}

}  // namespace

void LaunchVelocity(double rad, float speed, float& vx, float& vy) {
  const double v = static_cast<double>(speed);
  // Every birth needs a sine and a cosine, and libm's cost more than the rest of a birth.
  // Two short series after reducing the angle to [-pi/4, pi/4] come within 2^-44 of the
  // true values, and libm's within 2^-52, so libm's products with the speed lie within
  // 2^-44 |v| of ours: where the whole interval around ours rounds to one float, libm's
  // product rounds to it too. Only near a rounding boundary (a zero among them) is libm asked.
  if (std::fabs(rad) < 1e5 && std::isfinite(v) && v != 0.0) {
    constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
    // pi/2 in two parts; the first has 33 bits, so k times it is exact for |k| < 2^20.
    constexpr double kHalfPiHigh = 0x1.921fb544p0;
    constexpr double kHalfPiLow = 0x1.0b4611a626331p-34;
    constexpr double kRoundToInteger = 0x1.8p52;
    const double k = (rad * kTwoOverPi + kRoundToInteger) - kRoundToInteger;
    const double r = (rad - k * kHalfPiHigh) - k * kHalfPiLow;
    const double r2 = r * r;
    const double sine =
        r + r * r2 *
                (-1.0 / 6.0 +
                 r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0 + r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0 +
                                                                                        r2 * (1.0 / 6227020800.0))))));
    const double cosine =
        1.0 +
        r2 * (-0.5 + r2 * (1.0 / 24.0 +
                           r2 * (-1.0 / 720.0 +
                                 r2 * (1.0 / 40320.0 + r2 * (-1.0 / 3628800.0 + r2 * (1.0 / 479001600.0 +
                                                                                      r2 * (-1.0 / 87178291200.0)))))));
    // The quadrant k mod 4 swaps the two and flips their signs; the spread of a flash makes
    // it random, so it is taken without a branch.
    const uint64_t q = static_cast<uint64_t>(static_cast<int64_t>(k)) & 3u;
    const double both[2] = {cosine, sine};
    const double c = std::bit_cast<double>(std::bit_cast<uint64_t>(both[q & 1u]) ^ (((q + 1u) & 2u) << 62));
    const double s = std::bit_cast<double>(std::bit_cast<uint64_t>(both[(q & 1u) ^ 1u]) ^ ((q & 2u) << 62));
    const double x = c * v, y = -s * v;
    const double slack = std::fabs(v) * 0x1p-38;
    if (OneFloat(x - slack, x + slack, vx) && OneFloat(y - slack, y + slack, vy)) return;
  }
  vx = static_cast<float>(std::cos(rad) * v);
  vy = static_cast<float>(-std::sin(rad) * v);
}

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void ClearParticles(Emitter& e) {
  e.runs.clear();
  e.run_front = 0;
  e.steady = false;
  e.particles.clear();
  e.angles.clear();
}

void Rewind(Emitter& e) {
  ClearParticles(e);
  e.accumulators.assign(e.def->types.size());
  e.time_ms = 0.0;
  e.started = true;
  ++e.generation;
}

void Step(Emitter& e, double dt_ms) {
  const EmitterDef& def = *e.def;
  const float dts = static_cast<float>(dt_ms / 1000.0);
  if (e.run_front == e.runs.size()) {
    e.runs.clear();
    e.run_front = 0;
    e.steady = false;
  }
  Run* runs = e.runs.data();
  const size_t first = e.run_front;
  const size_t run_total = e.runs.size();
  Particle* particles = e.particles.data();
  // The blocks are too short for the hardware to catch on: the lines beyond what the hint
  // ahead fetched are asked for at once.
  PrefetchBytes(runs + first, kPrefetchedAhead, std::min((run_total - first) * sizeof(Run), kPrefetchBytes));
  PrefetchBytes(particles, kPrefetchedAhead, std::min(e.particles.size() * sizeof(Particle), kPrefetchBytes));
  const bool turning = def.turns;
  if (def.uniform && !turning) {
    // Runs age alike in the order they were born, so with one life the dead ones are the
    // oldest, at the front; the front moves past them, and the particles move down in one
    // stretch.
    const TypeDef& t0 = def.types[0];
    const double life_ms = t0.life_ms;
    if (e.steady && dt_ms != e.steady_dt) LeaveSteady(e);
    if (!e.steady && first == run_total) BeginSteady(e, dt_ms, life_ms);
    size_t dead = first, dead_particles = 0;
    if (e.steady) {
      const uint32_t clock = ++e.clock;
      while (dead < run_total && clock - runs[dead].born >= e.steady_steps) {
        dead_particles += runs[dead].count;
        ++dead;
      }
    } else {
      while (dead < run_total && runs[dead].age_ms + dt_ms >= life_ms) {
        dead_particles += runs[dead].count;
        ++dead;
      }
      for (size_t r = dead; r < run_total; ++r) runs[r].age_ms += dt_ms;
    }
    e.run_front = static_cast<uint32_t>(dead);
    const size_t total = e.particles.size();
    MoveParticles(particles, particles + dead_particles, total - dead_particles, t0.gravity_x * dts, t0.gravity_y * dts,
                  dts);
    e.particles.resize(total - dead_particles);
  } else {
    TypeStep steps[kMaxTypesPerEmitter];
    const size_t types = std::min(def.types.size(), static_cast<size_t>(kMaxTypesPerEmitter));
    for (size_t i = 0; i < types; ++i) {
      const TypeDef& t = def.types[i];
      steps[i] = TypeStep{t.life_ms,       t.gravity_x * dts,      t.gravity_y * dts, t.rot_speed_deg * dts,
                          t.gravity_group, t.rot_speed_deg != 0.0f};
    }
    StepRuns(e, steps, dt_ms, dts);
  }

  if (Emitting(e)) {
    for (size_t i = 0; i < def.types.size(); ++i) {
      const TypeDef& t = def.types[i];
      double& acc = e.accumulators[i];
      acc += t.rate * dt_ms / 1000.0;
      // The sum is never below 0, so below 2^53 dropping its fraction is its floor.
      double whole = acc < 0x1p53 ? static_cast<double>(static_cast<int64_t>(acc)) : std::floor(acc);
      acc -= whole;
      size_t room = kMaxParticles - std::min(kMaxParticles, e.particles.size());
      size_t n = static_cast<size_t>(std::min(whole, static_cast<double>(room)));
      if (n == 0) continue;
      // Room for the emitter's whole life at its first particles, rather than growing step
      // by step (most emitters are one short flash).
      if (e.particles.capacity() == 0) {
        e.particles.reserve(def.particles_hint);
        e.runs.reserve(def.runs_hint);
      }
      PushRun(e, Run{0.0, e.clock, static_cast<uint16_t>(i), static_cast<uint16_t>(n)});
      for (size_t k = 0; k < n; ++k) e.particles.push_back(Spawn(e, t));
      if (def.turns) e.angles.resize(e.particles.size(), 0.0f);
    }
  }

  e.time_ms += dt_ms;
  if (e.loop == kLoop && e.time_ms >= def.duration_ms) {
    double span = def.duration_ms - def.interval1_ms;
    if (span > 0.0) e.time_ms = def.interval1_ms + std::fmod(e.time_ms - def.interval1_ms, span);
    else e.time_ms = def.interval1_ms;
  } else if (e.time_ms > kMaxTimeMs) {
    e.time_ms = kMaxTimeMs;  // a forever emitter keeps emitting; its clock stops growing
  }
}

void BuildLists(Emitter& e) {
  const EmitterDef& def = *e.def;
  e.order.clear();
  e.lists.clear();
  ++e.generation;
  e.drawn_ages.resize(e.runs.size());
  if (e.steady) {
    ForSteadyAges(e, [&](size_t r, double age) { e.drawn_ages[r] = age; });
  } else {
    for (size_t r = e.run_front; r < e.runs.size(); ++r) e.drawn_ages[r] = e.runs[r].age_ms;
  }
  // One list per (atlas, blending), in the order of the first type that uses it.
  for (size_t ti = 0; ti < def.types.size(); ++ti) {
    const TypeDef& t = def.types[ti];
    uint8_t intense = static_cast<uint8_t>(t.intense < 0 ? def.intense : t.intense);
    bool seen = false;
    for (size_t prev = 0; prev < ti && !seen; ++prev) {
      const TypeDef& p = def.types[prev];
      uint8_t pi = static_cast<uint8_t>(p.intense < 0 ? def.intense : p.intense);
      seen = p.atlas == t.atlas && pi == intense;
    }
    if (seen) continue;
    ListRange range;
    range.start = static_cast<int>(e.order.size());
    range.atlas = t.atlas;
    range.intense = intense;
    int particle = 0;
    for (size_t r = e.run_front; r < e.runs.size(); ++r) {
      const Run& run = e.runs[r];
      const TypeDef& pt = def.types[static_cast<size_t>(run.type)];
      uint8_t pin = static_cast<uint8_t>(pt.intense < 0 ? def.intense : pt.intense);
      if (pt.atlas == t.atlas && pin == intense) {
        for (int k = 0; k < run.count; ++k) e.order.push_back(Drawn{static_cast<int>(r), particle + k});
      }
      particle += run.count;
    }
    range.count = static_cast<int>(e.order.size()) - range.start;
    if (range.count > 0) e.lists.push_back(range);
  }
}

void ParticleCorners(const Emitter& e, const Drawn& drawn, ParticleVertexes& out) {
  const Particle& p = e.particles[static_cast<size_t>(drawn.particle)];
  const Run& run = e.runs[static_cast<size_t>(drawn.run)];
  const float angle_deg = e.angles.empty() ? 0.0f : e.angles[static_cast<size_t>(drawn.particle)];
  const TypeDef& t = e.def->types[static_cast<size_t>(run.type)];
  const double age_ms = e.drawn_ages[static_cast<size_t>(drawn.run)];
  double k = t.life_ms > 0.0 ? std::clamp(age_ms / t.life_ms, 0.0, 1.0) : 1.0;
  float size = static_cast<float>(t.size0 + (t.size1 - t.size0) * k);
  float h = size * 0.5f;
  double rad = static_cast<double>(angle_deg) * kPi / 180.0;
  float c = static_cast<float>(std::cos(rad));
  float s = static_cast<float>(std::sin(rad));
  // Corner offsets before rotation: top-left, top-right, bottom-right, bottom-left.
  const float dx[4] = {-h, h, h, -h};
  const float dy[4] = {-h, -h, h, h};
  const float u[4] = {t.u0, t.u1, t.u1, t.u0};
  const float v[4] = {t.v0, t.v0, t.v1, t.v1};
  float* xs[4] = {&out.x1, &out.x2, &out.x3, &out.x4};
  float* ys[4] = {&out.y1, &out.y2, &out.y3, &out.y4};
  float* us[4] = {&out.u1, &out.u2, &out.u3, &out.u4};
  float* vs[4] = {&out.v1, &out.v2, &out.v3, &out.v4};
  for (int i = 0; i < 4; ++i) {
    // Counter-clockwise rotation on a y-down screen.
    *xs[i] = p.x + dx[i] * c + dy[i] * s;
    *ys[i] = p.y - dx[i] * s + dy[i] * c;
    *us[i] = u[i];
    *vs[i] = v[i];
  }
  out.color = LerpColor(t.color0, t.color1, k);
}

}  // namespace magic::detail
