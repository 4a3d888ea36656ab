#include "platform/audio/input_stream.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/audio/alsa_pcm.h"
#include "platform/audio/audio_errors.h"
#include "platform/base/unique_fd.h"

namespace platform::audio {

namespace {

// Bounds the read buffer when a device picks a huge period.
constexpr size_t kMaxReadBytes = size_t{64} << 20;
constexpr unsigned kDefaultPeriodMicros = 25000;
constexpr unsigned kDefaultBufferMicros = 100000;

std::string config_failure_text(std::string_view function, int err) {
  if (err == -EINVAL) return std::string(kStreamConfigNotSupported);
  if (err == -ENODEV) return std::string(kDeviceNotAvailable);
  return backend_error(function, err);
}

std::string running_failure_text(std::string_view function, int err) {
  if (err == -ENODEV) return std::string(kDeviceNotAvailable);
  return backend_error(function, err);
}

}  // namespace

struct InputStream::Impl {
  detail::PcmPtr pcm;
  SampleFormat format = SampleFormat::I16;
  uint16_t channels = 0;
  snd_pcm_uframes_t read_frames = 0;
  std::vector<uint64_t> buffer;  // uint64_t for the alignment of every sample type
  DataCallback on_data;
  ErrorCallback on_error;
  UniqueFd wake;
  std::atomic<bool> started{false};
  std::atomic<bool> stopping{false};
  std::thread worker;

  void signal() {
    uint64_t one = 1;
    // A full counter still wakes the worker, so a failed write is harmless.
    [[maybe_unused]] ssize_t n = ::write(wake.get(), &one, sizeof one);
  }

  void drain_wake() {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(wake.get(), &count, sizeof count);
  }

  void report(const std::string& text) {
    try {
      if (on_error) on_error(text);
    } catch (...) {
      // An error callback that throws has nothing left to tell.
    }
  }

  void deliver(snd_pcm_sframes_t frames) {
    try {
      on_data(InputData(format, buffer.data(), static_cast<size_t>(frames) * channels));
    } catch (const std::exception& e) {
      report(e.what());
    } catch (...) {
      report("data callback failed");
    }
  }

  // Blocks until start() or release() is called.
  void wait_for_wake() {
    pollfd pfd{wake.get(), POLLIN, 0};
    while (::poll(&pfd, 1, -1) < 0 && errno == EINTR) {
    }
    drain_wake();
  }

  void run() {
    while (!stopping.load() && !started.load()) wait_for_wake();
    if (stopping.load()) return;

    if (int err = snd_pcm_start(pcm.get()); err < 0) report(running_failure_text("snd_pcm_start", err));

    int count = snd_pcm_poll_descriptors_count(pcm.get());
    if (count < 0) {
      report(running_failure_text("snd_pcm_poll_descriptors_count", count));
      count = 0;
    }
    std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
    bool dead = count == 0;
    while (!stopping.load()) {
      if (dead) {
        wait_for_wake();
        continue;
      }
      int filled = snd_pcm_poll_descriptors(pcm.get(), fds.data(), static_cast<unsigned>(count));
      if (filled < 0) {
        report(running_failure_text("snd_pcm_poll_descriptors", filled));
        dead = true;
        continue;
      }
      fds[count] = pollfd{wake.get(), POLLIN, 0};
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        report(backend_error("poll", -errno));
        dead = true;
        continue;
      }
      if (fds[count].revents != 0) {
        drain_wake();
        continue;
      }
      unsigned short revents = 0;
      if (int err =
              snd_pcm_poll_descriptors_revents(pcm.get(), fds.data(), static_cast<unsigned>(count), &revents);
          err < 0) {
        report(running_failure_text("snd_pcm_poll_descriptors_revents", err));
        dead = true;
        continue;
      }
      if ((revents & (POLLIN | POLLERR)) == 0) continue;
      // A backlog (a device faster than real time, a wake that came late) is
      // read a period at a time with no poll between: one poll per period
      // would cost more than the read itself.
      Read read = Read::Whole;
      while (read == Read::Whole && !stopping.load()) read = read_once();
      dead = read == Read::Failed;
    }
  }

  enum class Read { Whole, Short, Failed };

  // Reads what is available, up to a period; Failed when the PCM cannot go on.
  Read read_once() {
    snd_pcm_sframes_t n = snd_pcm_readi(pcm.get(), buffer.data(), read_frames);
    if (n > 0) {
      deliver(n);
      return static_cast<snd_pcm_uframes_t>(n) == read_frames ? Read::Whole : Read::Short;
    }
    if (n == 0 || n == -EAGAIN) return Read::Short;
    report(running_failure_text("snd_pcm_readi", static_cast<int>(n)));
    if (n == -EPIPE || n == -ESTRPIPE || n == -EINTR) {
      int err = snd_pcm_recover(pcm.get(), static_cast<int>(n), 1);
      if (err == 0) err = snd_pcm_start(pcm.get());
      if (err == 0) return Read::Short;
      report(running_failure_text("snd_pcm_recover", err));
    }
    return Read::Failed;
  }
};

InputStream::InputStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
InputStream::InputStream(InputStream&&) noexcept = default;
InputStream& InputStream::operator=(InputStream&& other) noexcept {
  if (this != &other) {
    release();
    impl_ = std::move(other.impl_);
  }
  return *this;
}
InputStream::~InputStream() { release(); }

void InputStream::start() {
  if (!impl_) return;
  impl_->started.store(true);
  impl_->signal();
}

void InputStream::release() {
  if (!impl_) return;
  impl_->stopping.store(true);
  impl_->signal();
  if (impl_->worker.joinable()) impl_->worker.join();
  impl_.reset();
}

Result<InputStream> build_input_stream(const Device& device, const StreamConfig& config, SampleFormat format,
                                       DataCallback on_data, ErrorCallback on_error) {
  auto impl = std::make_unique<InputStream::Impl>();
  if (int err = detail::open_capture(device.name().c_str(), impl->pcm); err < 0) {
    return make_error(open_failure_text(err, kInvalidArgument));
  }
  snd_pcm_t* pcm = impl->pcm.get();

  detail::HwParamsPtr hw = detail::make_hw_params();
  detail::SwParamsPtr sw = detail::make_sw_params();
  if (!hw || !sw) return make_error(backend_error("snd_pcm_hw_params_malloc", -ENOMEM));
  if (int err = snd_pcm_hw_params_any(pcm, hw.get()); err < 0) {
    return make_error(backend_error("snd_pcm_hw_params_any", err));
  }
  std::optional<snd_pcm_format_t> alsa = detail::alsa_format(format);
  if (!alsa) return make_error(std::string(kStreamConfigNotSupported));
  if (int err = snd_pcm_hw_params_set_access(pcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED); err < 0) {
    return make_error(config_failure_text("snd_pcm_hw_params_set_access", err));
  }
  if (int err = snd_pcm_hw_params_set_format(pcm, hw.get(), *alsa); err < 0) {
    return make_error(config_failure_text("snd_pcm_hw_params_set_format", err));
  }
  if (int err = snd_pcm_hw_params_set_channels(pcm, hw.get(), config.channels); err < 0) {
    return make_error(config_failure_text("snd_pcm_hw_params_set_channels", err));
  }
  if (int err = snd_pcm_hw_params_set_rate(pcm, hw.get(), config.sample_rate, 0); err < 0) {
    return make_error(config_failure_text("snd_pcm_hw_params_set_rate", err));
  }
  if (config.buffer_frames) {
    if (int err = snd_pcm_hw_params_set_period_size(pcm, hw.get(), *config.buffer_frames, 0); err < 0) {
      return make_error(config_failure_text("snd_pcm_hw_params_set_period_size", err));
    }
    snd_pcm_uframes_t buffer_size = snd_pcm_uframes_t{*config.buffer_frames} * 4;
    if (int err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw.get(), &buffer_size); err < 0) {
      return make_error(config_failure_text("snd_pcm_hw_params_set_buffer_size_near", err));
    }
  } else {
    // Left unconstrained, some plugins choose one-frame periods; "near" only
    // steers the choice, so a refusal is not an error.
    unsigned period = kDefaultPeriodMicros, buffer = kDefaultBufferMicros;
    int dir = 0;
    snd_pcm_hw_params_set_period_time_near(pcm, hw.get(), &period, &dir);
    dir = 0;
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw.get(), &buffer, &dir);
  }
  if (int err = snd_pcm_hw_params(pcm, hw.get()); err < 0) {
    return make_error(config_failure_text("snd_pcm_hw_params", err));
  }
  snd_pcm_uframes_t period_size = 0;
  int dir = 0;
  if (int err = snd_pcm_hw_params_get_period_size(hw.get(), &period_size, &dir); err < 0) {
    return make_error(backend_error("snd_pcm_hw_params_get_period_size", err));
  }

  // A wake comes when one whole read is there: a read shorter than the
  // wake's threshold would leave the rest of a period for the next one.
  const size_t frame_bytes = size_t{config.channels} * sample_format_size(format);
  const snd_pcm_uframes_t read_frames = std::clamp<snd_pcm_uframes_t>(
      period_size, 1, std::max<size_t>(1, kMaxReadBytes / std::max<size_t>(frame_bytes, 1)));

  if (int err = snd_pcm_sw_params_current(pcm, sw.get()); err < 0) {
    return make_error(backend_error("snd_pcm_sw_params_current", err));
  }
  if (int err = snd_pcm_sw_params_set_avail_min(pcm, sw.get(), read_frames); err < 0) {
    return make_error(err == -EINVAL ? std::string(kInvalidArgument)
                                     : backend_error("snd_pcm_sw_params_set_avail_min", err));
  }
  if (int err = snd_pcm_sw_params(pcm, sw.get()); err < 0) {
    return make_error(err == -EINVAL ? std::string(kInvalidArgument)
                                     : backend_error("snd_pcm_sw_params", err));
  }

  impl->format = format;
  impl->channels = config.channels;
  impl->read_frames = read_frames;
  const size_t bytes = read_frames * frame_bytes;
  impl->buffer.resize((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  impl->on_data = std::move(on_data);
  impl->on_error = std::move(on_error);
  impl->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!impl->wake) return make_error(backend_error("eventfd", -errno));

  try {
    impl->worker = std::thread([p = impl.get()] {
      // Otherwise it carries the name of the thread that built the stream.
      pthread_setname_np(pthread_self(), "audio-input");
      p->run();
    });
  } catch (const std::system_error& e) {
    return make_error(std::string(kBackendErrorPrefix) +
                      "audio worker thread could not be started: " + e.what());
  }
  return InputStream(std::move(impl));
}

}  // namespace platform::audio
