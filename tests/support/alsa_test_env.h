#pragma once

// A private ALSA configuration for tests: ALSA_CONFIG_PATH points at a file
// of our own, so only these devices exist, whatever the machine has. Each
// device is a "file" PCM reading known samples, unpaced, in whatever format
// the stream asks for; its slave only limits the formats on offer. (With a
// converting plugin above the file PCM instead, ALSA 1.2.8 hands out the
// file's data out of place once the buffer holds more than one period.)

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace dazo_test {

class AlsaTestEnv {
 public:
  // Installs the configuration once per process; call before any ALSA use.
  static const AlsaTestEnv& get() {
    static AlsaTestEnv* env = [] {
      auto* e = new AlsaTestEnv();
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(get().dir_, ec);
      });
      return e;
    }();
    return *env;
  }

  const std::filesystem::path& dir() const { return dir_; }
  // Played as I16 by "dazo_s16", "dazo_linear" and "dazo_sysdefault", and as
  // F32 (each sample ÷ 32768, exact) by "default".
  const std::vector<int16_t>& s16_input() const { return s16_; }
  // Played by "dazo_f32" when read as F32.
  const std::vector<float>& f32_input() const { return f32_; }
  // Played by "dazo_u16" when read as U16.
  const std::vector<uint16_t>& u16_input() const { return u16_; }

  // The names the device list should give, in configuration order.
  static std::vector<std::string> listed_names() {
    return {"dazo_s16", "dazo_linear", "dazo_f32", "dazo_u16", "dazo_sysdefault", "dazo_wide", "default"};
  }

 private:
  AlsaTestEnv() {
    char tmpl[] = "/tmp/dazo-alsa-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir_ = tmpl;

    // One second at 44100 Hz of a pattern that never repeats within it.
    for (int i = 0; i < 44100; ++i) s16_.push_back(static_cast<int16_t>((i * 7919 + 123) & 0xFFFF));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> f32_cases = {1.0f, 1.5f, -1.5f, -1.0f, 0.00001f, nan, 0.5f, -0.25f};
    for (int i = 0; i < 441 * 4; ++i) f32_.push_back(f32_cases[i % f32_cases.size()]);
    const std::vector<uint16_t> u16_cases = {0, 32768, 65535, 1, 40000};
    for (int i = 0; i < 441 * 4; ++i) u16_.push_back(u16_cases[i % u16_cases.size()]);
    write_raw("s16.raw", s16_);
    std::vector<float> ramp_f32;
    for (int16_t v : s16_) ramp_f32.push_back(static_cast<float>(v) / 32768.0f);
    write_raw("ramp_f32.raw", ramp_f32);
    write_raw("f32.raw", f32_);
    write_raw("u16.raw", u16_);

    const std::string d = dir_.string();
    std::ofstream conf(dir_ / "asound.conf");
    conf << "defaults.namehint.showall on\n"
            "defaults.namehint.basic on\n"
            "defaults.namehint.extended on\n"
            "pcm.null { type null }\n"
         << file_pcm("dazo_s16", "null", d + "/s16.raw")
         // Integer formats only: its best range is I16.
         << file_pcm("dazo_linear", kIntegerOnly, d + "/s16.raw")
         << file_pcm("dazo_f32", "null", d + "/f32.raw") << file_pcm("dazo_u16", "null", d + "/u16.raw")
         << "pcm.dazo_broken { type file slave.pcm \"dazo_missing\" file \"/dev/null\" format \"raw\" }\n"
         // Listed before "default" and containing its name.
         << file_pcm("dazo_sysdefault", kIntegerOnly, d + "/s16.raw")
         // Captures with 40 channels only, more than the probe walks through.
         << file_pcm("dazo_wide", forty_channels(), d + "/s16.raw")
         // Converting: offers float, so streams are F32.
         << file_pcm("default", "{ type plug slave { pcm null format S16_LE rate 44100 channels 1 } }",
                     d + "/ramp_f32.raw");
    conf.close();
    setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
  }

  static constexpr const char* kIntegerOnly = "{ type linear slave { pcm null format S16_LE } }";

  // A multi PCM has exactly as many channels as it binds.
  static std::string forty_channels() {
    std::string bindings;
    for (int i = 0; i < 40; ++i)
      bindings += std::to_string(i) + " { slave a channel " + std::to_string(i) + " } ";
    return "{ type multi slaves.a { pcm null channels 40 } bindings { " + bindings + "} }";
  }

  static std::string file_pcm(const std::string& name, const std::string& slave, const std::string& infile) {
    return "pcm." + name + " { type file slave.pcm " + slave + " file \"/dev/null\" infile \"" + infile +
           "\" format \"raw\" }\n";
  }

  template <class T>
  void write_raw(const char* name, const std::vector<T>& samples) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(T)));
  }

  std::filesystem::path dir_;
  std::vector<int16_t> s16_;
  std::vector<float> f32_;
  std::vector<uint16_t> u16_;
};

}  // namespace dazo_test
