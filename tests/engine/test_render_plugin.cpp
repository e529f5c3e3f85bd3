// The plug-in's engine instances on the generated bank, configured as the
// room rebuild configures them: the standard-quality room instance places
// the first reflections at their image-source delays and leaves the direct
// path to the direct instance, which renders it at the measured onsets; the
// high-quality room instance renders the direct path itself; every instance
// renders at every host rate.
#include "test_direct_path_support.h"
#include "test_render_support.h"
#include "engine_status_assertions.h"

#include <gtest/gtest.h>

namespace {

#ifdef SONARITH_HRTF_BANK_PATH

using hrtf_test::PreparedSet;
using engine_test::RenderRig;

zqengine_config default_room(int32_t rate, bool high_quality) {
  return plugin_configs::default_room_instance(rate, high_quality);
}

// An impulse through whole blocks of the instance: one ear after the other.
struct impulse_response {
  std::vector<float> left, right;
};

impulse_response render_impulse(RenderRig& rig, int32_t blocks) {
  const int32_t n = rig.cfg.block_size;
  EXPECT_EQ(rig.run(engine_test::impulse_signal(static_cast<size_t>(blocks) * n)), 0);
  return {rig.left, rig.right};
}

struct image_arrival {
  const char* wall;
  double distance;
  int32_t hrir;  // nearest measured direction
};

// First-order image of the source in one wall, seen from the listener.
image_arrival first_order_image(const zqengine_config& cfg, const zqengine_hrtf_data* hrtf, int wall,
                                const char* name) {
  const zqengine_geometry& g = cfg.geometry;
  double image[3] = {g.source_position[0], g.source_position[1], g.source_position[2]};
  const int axis = wall / 2;
  const double half = g.room_size[axis] / 2.0;
  image[axis] = (wall % 2 == 1) ? 2.0 * half - image[axis] : -2.0 * half - image[axis];
  double direction[3];
  for (int i = 0; i < 3; ++i) direction[i] = image[i] - g.listener_position[i];
  const double d = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
  return {name, d, _retrieve_hrir_index(hrtf, direction)};
}

// Lag at which the measured pair fits the response best (both ears), over
// lags first..last, and the fit's normalised correlation.
std::pair<int32_t, double> best_fit(const impulse_response& out, const zqengine_hrtf_data* hrtf, int32_t k,
                                    int32_t first, int32_t last) {
  const int32_t h = hrtf->hrir_length;
  const float* hl = hrtf->hrirs_left[k];
  const float* hr = hrtf->hrirs_right[k];
  int32_t best_lag = first;
  double best = -1.0;
  for (int32_t lag = first; lag <= last; ++lag) {
    double dot = 0.0, signal = 0.0, pair = 0.0;
    for (int32_t m = 0; m < h && lag + m < static_cast<int32_t>(out.left.size()); ++m) {
      dot += out.left[lag + m] * hl[m] + out.right[lag + m] * hr[m];
      signal += out.left[lag + m] * out.left[lag + m] + out.right[lag + m] * out.right[lag + m];
      pair += hl[m] * hl[m] + hr[m] * hr[m];
    }
    const double correlation = signal > 0.0 && pair > 0.0 ? dot / std::sqrt(signal * pair) : 0.0;
    if (correlation > best) {
      best = correlation;
      best_lag = lag;
    }
  }
  return {best_lag, best};
}

TEST(PluginInstances, StandardQualityRoomPlacesTheFirstReflectionsAtTheirImageDelays) {
  const int32_t rate = 48000;
  PreparedSet set(hrtf_test::real_bank(), rate, 1);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  const zqengine_config cfg = default_room(rate, false);
  EXPECT_EQ(cfg.response_length, 192256);
  RenderRig room(cfg, set.get());
  ASSERT_STATUS(room.status, ZQENGINE_OK);
  ASSERT_STATUS(room.setup(), ZQENGINE_OK);
  const impulse_response out = render_impulse(room, 12);

  // The three earliest first-order images of the fixed pose; the next
  // arrivals (second order) come later than 13 m.
  const image_arrival images[] = {first_order_image(cfg, set.get(), ZQENGINE_WALL_FLOOR, "floor"),
                                  first_order_image(cfg, set.get(), ZQENGINE_WALL_CEILING, "ceiling"),
                                  first_order_image(cfg, set.get(), ZQENGINE_WALL_RIGHT, "right")};
  const double peak = std::max(engine_test::peak_of(out.left), engine_test::peak_of(out.right));
  ASSERT_GT(peak, 0.0);
  // The direct path is the direct instance's: nothing arrives before the
  // first reflection (delays vary by up to 1 % with the plug-in's jitter).
  const size_t quiet_until = static_cast<size_t>(images[0].distance / 343.0 * rate * 0.99) - 1;
  EXPECT_LT(engine_test::peak_of(out.left, 0, quiet_until), 1e-5 * peak);
  EXPECT_LT(engine_test::peak_of(out.right, 0, quiet_until), 1e-5 * peak);

  for (const auto& image : images) {
    ASSERT_GE(image.hrir, 0) << image.wall;
    const double delay = image.distance / 343.0 * rate;
    const auto fit =
        best_fit(out, set.get(), image.hrir, static_cast<int32_t>(delay * 0.96), static_cast<int32_t>(delay * 1.04));
    EXPECT_GE(fit.first, static_cast<int32_t>(std::floor(delay * 0.99 + 0.5)) - 1) << image.wall;
    EXPECT_LE(fit.first, static_cast<int32_t>(std::floor(delay * 1.01 + 0.5)) + 1) << image.wall;
    EXPECT_GT(fit.second, 0.5) << image.wall << ": the measured pair is not what arrives there";
  }
}

TEST(PluginInstances, DirectInstanceRendersTheMeasuredHeadsAtTheirOnsets) {
  for (int32_t rate : {48000, 96000}) {
    PreparedSet set(hrtf_test::real_bank(), rate, 1);
    ASSERT_STATUS(set.status(), ZQENGINE_OK);
    RenderRig direct(plugin_configs::direct_instance(rate), set.get());
    ASSERT_STATUS(direct.status, ZQENGINE_OK);
    ASSERT_STATUS(direct.setup(), ZQENGINE_OK);
    // Processor position (1, 0, 1.732): 2 m away, 30 degrees to the right;
    // engine (x, -z, -y).
    direct.set_source(1.0, -1.732, 0.0);
    const impulse_response out = render_impulse(direct, 2);
    const int32_t k = _retrieve_hrir_index(set.get(), direct.cfg.geometry.source_position);
    ASSERT_GE(k, 0);
    const int32_t taps = set->head_taps;
    const std::vector<float> head_left(set->heads_left[k], set->heads_left[k] + taps);
    const std::vector<float> head_right(set->heads_right[k], set->heads_right[k] + taps);
    const std::vector<float> input = engine_test::impulse_signal(out.left.size());
    const std::vector<double> left =
        engine_test::delayed_fir(input, static_cast<int>(set->onsets_left[k]), head_left, 1.0);
    const std::vector<double> right =
        engine_test::delayed_fir(input, static_cast<int>(set->onsets_right[k]), head_right, 1.0);
    EXPECT_LT(engine_test::relative_error(out.left, left), 1e-5) << rate;
    EXPECT_LT(engine_test::relative_error(out.right, right), 1e-5) << rate;
    EXPECT_LT(set->onsets_right[k], set->onsets_left[k]) << "a source on the right reaches the right ear first";
  }
}

TEST(PluginInstances, HighQualityRoomRendersTheDirectPathAtItsTravelDelay) {
  const int32_t rate = 48000;
  PreparedSet set(hrtf_test::real_bank(), rate, 1);
  ASSERT_STATUS(set.status(), ZQENGINE_OK);
  RenderRig room(default_room(rate, true), set.get());
  ASSERT_STATUS(room.setup(), ZQENGINE_OK);
  room.set_source(0.0, -2.0, 0.0);  // 2 m in front (set every frame by the audio callback)
  const impulse_response out = render_impulse(room, 5);

  // From the listener at (0.00018, 0.00001, -0.00003).
  const double path[3] = {-0.00018, -2.00001, 0.00003};
  const double listener_distance = std::sqrt(path[0] * path[0] + path[1] * path[1] + path[2] * path[2]);
  const double travel = listener_distance / 343.0 * rate;
  const int32_t k = _retrieve_hrir_index(set.get(), path);
  ASSERT_GE(k, 0);
  const float gain = static_cast<float>(1.0 / std::sqrt(1.0 + listener_distance * listener_distance));
  // The first reflections (of the set-up's source at the centre) come 8 m
  // later than the centre: until then only the direct path sounds.
  const size_t reflections = static_cast<size_t>(7.9 / 343.0 * rate);
  for (int ear = 0; ear < 2; ++ear) {
    const std::vector<float>& signal = ear == 0 ? out.left : out.right;
    const float* head = ear == 0 ? set->heads_left[k] : set->heads_right[k];
    const double onset = ear == 0 ? set->onsets_left[k] : set->onsets_right[k];
    size_t head_peak = 0;
    double head_energy = 0.0, path_energy = 0.0;
    for (int32_t t = 0; t < set->head_taps; ++t) {
      if (std::fabs(head[t]) > std::fabs(head[head_peak])) head_peak = t;
      head_energy += static_cast<double>(head[t]) * head[t];
    }
    size_t loudest = 0;
    for (size_t t = 0; t < reflections; ++t) {
      if (std::fabs(signal[t]) > std::fabs(signal[loudest])) loudest = t;
      path_energy += static_cast<double>(signal[t]) * signal[t];
    }
    EXPECT_NEAR(static_cast<double>(loudest), onset + travel + head_peak, 1.0) << "ear " << ear;
    EXPECT_LT(engine_test::peak_of(signal, 0, static_cast<size_t>(onset + travel) - 12),
              1e-3 * std::fabs(signal[loudest]))
        << "ear " << ear << ": sound before the direct path";
    EXPECT_NEAR(std::sqrt(path_energy / head_energy), gain, 0.05 * gain) << "ear " << ear;
  }
  EXPECT_EQ(room.cfg.order_gain[0], 1.0);
}

TEST(PluginInstances, EveryInstanceRendersAtEveryHostRate) {
  for (int32_t rate : {44100, 48000, 88200, 96000, 176400, 192000}) {
    PreparedSet set(hrtf_test::real_bank(), rate, 1);
    ASSERT_STATUS(set.status(), ZQENGINE_OK) << rate;
    const int32_t n = plugin_configs::frame_length(rate);
    // Eight blocks (past the default room's first reflections at 7.9 m) with
    // the source moving, as the audio callback drives it.
    const int32_t blocks = 8;
    const std::vector<float> input = engine_test::noise(blocks * static_cast<size_t>(n), 59);
    for (int instance = 0; instance < 3; ++instance) {
      const zqengine_config cfg = instance == 0   ? default_room(rate, false)
                                  : instance == 1 ? default_room(rate, true)
                                                  : plugin_configs::direct_instance(rate);
      RenderRig rig(cfg, set.get());
      ASSERT_STATUS(rig.status, ZQENGINE_OK) << rate << " instance " << instance;
      ASSERT_STATUS(rig.setup(), ZQENGINE_OK) << rate << " instance " << instance;
      std::vector<float> l(n), r(n);
      double loudest = 0.0;
      for (int32_t b = 0; b < blocks; ++b) {
        if (instance != 0) rig.set_source(1.5 * std::sin(b * 0.7), -1.5 * std::cos(b * 0.7), 0.2);
        ASSERT_STATUS(rig.block(input.data() + static_cast<size_t>(b) * n, l.data(), r.data()), ZQENGINE_OK)
            << rate << " instance " << instance << " block " << b;
        for (int32_t p = 0; p < n; ++p) {
          ASSERT_TRUE(std::isfinite(l[p]) && std::isfinite(r[p])) << rate << " instance " << instance;
          loudest = std::max({loudest, std::fabs(static_cast<double>(l[p])), std::fabs(static_cast<double>(r[p]))});
        }
      }
      EXPECT_GT(loudest, 1e-3) << rate << " instance " << instance << " is silent";
      EXPECT_LT(loudest, 10.0) << rate << " instance " << instance;
    }
  }
}

#else

TEST(PluginInstances, NeedTheGeneratedBank) { GTEST_SKIP() << "built without the generated HRTF bank"; }

#endif

}  // namespace
