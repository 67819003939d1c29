#include "varlen-tools/hrir_set.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <utility>

#include <glm/geometric.hpp>

#include "varlen-tools/det_math.hpp"

namespace varlen::tools {

namespace hrir_set_detail {

using Complex = std::complex<double>;
using torvu::u64;

constexpr double kHeadRadius = 0.0875;  // metres
constexpr double kSpeedOfSound = 343.0;
constexpr double kEarAzimuthDeg = 100.0;
// Samples of delay before the centre's arrival: the near ear leads by about 11, the far one
// lags by about 29, and the band limit rings on both sides.
constexpr double kBulkDelay = 48.0;
constexpr u32 kFadeIn = 16;
constexpr u32 kFadeOut = 96;

// The plane-wave response of a rigid sphere at a point on its surface at angle `cos_theta` from
// the source direction, relative to the free field at the centre, for mu = k * radius. The series
// sum_m (-i)^(m-1) (2m+1) P_m / h'_m(mu) / mu^2 with spherical Hankel functions of the first
// kind is written for exp(-i w t); conjugated here to the transform's exp(+i w t), in which a
// lead is a positive phase.
Complex sphere_response(double mu, double cos_theta) {
  if (mu <= 0.0) return 1.0;
  const int terms = static_cast<int>(mu) + 24;
  const Complex e(det::cos(mu), det::sin(mu));
  // h_0 = -i e^{i mu} / mu, h_1 = -e^{i mu} (mu + i) / mu^2, then the upward recurrence.
  Complex h_prev = Complex(0, -1) * e / mu;
  Complex h = -e * Complex(mu, 1.0) / (mu * mu);
  double p_prev = 1.0, p = cos_theta;
  Complex minus_i_pow(0.0, 1.0);  // (-i)^(m-1) for m = 0
  Complex sum = minus_i_pow * 1.0 * 1.0 / (-h);  // m = 0: h'_0 = -h_1
  for (int m = 1; m < terms; ++m) {
    minus_i_pow *= Complex(0.0, -1.0);
    const Complex derivative = h_prev - (static_cast<double>(m) + 1.0) / mu * h;
    sum += minus_i_pow * static_cast<double>(2 * m + 1) * p / derivative;
    const Complex h_next = static_cast<double>(2 * m + 1) / mu * h - h_prev;
    h_prev = h;
    h = h_next;
    const double p_next = (static_cast<double>(2 * m + 1) * cos_theta * p - m * p_prev) / (m + 1.0);
    p_prev = p;
    p = p_next;
  }
  return std::conj(sum / (mu * mu));
}

struct Tables {
  std::vector<double> cos_t, sin_t;  // of 2 pi j / N
  Tables() : cos_t(kHrirLength), sin_t(kHrirLength) {
    for (u32 j = 0; j < kHrirLength; ++j) {
      const double w = 2.0 * det::kPi * j / kHrirLength;
      cos_t[j] = det::cos(w);
      sin_t[j] = det::sin(w);
    }
  }
};

// The response of one ear to a source in direction `source` (unit, listener frame).
std::vector<float> ear_response(glm::dvec3 source, glm::dvec3 ear, const Tables& tables) {
  constexpr u32 n = kHrirLength, half = n / 2;
  const double cos_theta = std::clamp(glm::dot(source, ear), -1.0, 1.0);
  std::vector<Complex> spectrum(half + 1);
  for (u32 k = 0; k <= half; ++k) {
    const double hz = static_cast<double>(k) * kHrirRate / n;
    const double mu = 2.0 * det::kPi * hz * kHeadRadius / kSpeedOfSound;
    const u32 turn = static_cast<u32>(static_cast<u64>(k) * static_cast<u64>(kBulkDelay) % n);
    spectrum[k] = sphere_response(mu, cos_theta) * Complex(tables.cos_t[turn], -tables.sin_t[turn]);
  }
  spectrum[half] = spectrum[half].real();
  std::vector<float> out(n);
  for (u32 t = 0; t < n; ++t) {
    double v = spectrum[0].real() + spectrum[half].real() * ((t & 1) ? -1.0 : 1.0);
    for (u32 k = 1; k < half; ++k) {
      const u32 j = static_cast<u32>(static_cast<u64>(k) * t % n);
      v += 2.0 * (spectrum[k].real() * tables.cos_t[j] - spectrum[k].imag() * tables.sin_t[j]);
    }
    double w = 1.0;
    if (t < kFadeIn) w = 0.5 - 0.5 * tables.cos_t[t * (n / 2) / kFadeIn];
    if (t >= n - kFadeOut) w = 0.5 + 0.5 * tables.cos_t[(t - (n - kFadeOut)) * (n / 2) / kFadeOut];
    out[t] = static_cast<float>(v / n * w);
  }
  return out;
}

void hrir_put_u32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}
void hrir_put_f32(std::vector<u8>& out, float v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  hrir_put_u32(out, bits);
}

}  // namespace hrir_set_detail

using namespace hrir_set_detail;

Icosphere icosphere(int subdivisions) {
  const float phi = (1.0f + std::sqrt(5.0f)) * 0.5f;
  Icosphere s;
  s.points = {{-1, phi, 0}, {1, phi, 0}, {-1, -phi, 0}, {1, -phi, 0}, {0, -1, phi}, {0, 1, phi},
              {0, -1, -phi}, {0, 1, -phi}, {phi, 0, -1}, {phi, 0, 1}, {-phi, 0, -1}, {-phi, 0, 1}};
  for (glm::vec3& p : s.points) p = glm::normalize(p);
  s.faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
             {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
             {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (int level = 0; level < subdivisions; ++level) {
    std::map<std::pair<u32, u32>, u32> middles;
    auto middle = [&](u32 a, u32 b) {
      const auto key = std::minmax(a, b);
      auto [it, fresh] = middles.try_emplace(key, static_cast<u32>(s.points.size()));
      if (fresh) s.points.push_back(glm::normalize(s.points[a] + s.points[b]));
      return it->second;
    };
    std::vector<std::array<u32, 3>> faces;
    for (const auto& [a, b, c] : s.faces) {
      const u32 ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
      faces.push_back({a, ab, ca});
      faces.push_back({b, bc, ab});
      faces.push_back({c, ca, bc});
      faces.push_back({ab, bc, ca});
    }
    s.faces = std::move(faces);
  }
  return s;
}

std::vector<u8> build_hrir_file() {
  const Icosphere sphere = icosphere(3);
  const Tables tables;
  const double az = kEarAzimuthDeg * det::kPi / 180.0;
  // Listener frame: +X the side a source sounds on the right from, +Y up, +Z the look direction.
  const glm::dvec3 right_ear(det::sin(az), 0.0, det::cos(az));
  const glm::dvec3 left_ear(-det::sin(az), 0.0, det::cos(az));

  std::vector<u8> out;
  out.reserve(20 + sphere.faces.size() * 12 + sphere.points.size() * (12 + 8 * kHrirLength));
  out.insert(out.end(), {'H', 'R', 'I', 'R'});
  hrir_put_u32(out, kHrirRate);
  hrir_put_u32(out, kHrirLength);
  hrir_put_u32(out, static_cast<u32>(sphere.points.size()));
  hrir_put_u32(out, static_cast<u32>(sphere.faces.size() * 3));
  for (const auto& f : sphere.faces)
    for (u32 i : f) hrir_put_u32(out, i);
  for (const glm::vec3& p : sphere.points) {
    hrir_put_f32(out, p.x);
    hrir_put_f32(out, p.y);
    hrir_put_f32(out, p.z);
    const glm::dvec3 source = -glm::dvec3(p);
    for (float v : ear_response(source, left_ear, tables)) hrir_put_f32(out, v);
    for (float v : ear_response(source, right_ear, tables)) hrir_put_f32(out, v);
  }
  return out;
}

}  // namespace varlen::tools
