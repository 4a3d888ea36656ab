#include "src/desktop_sync/sidecar_exchange.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include "src/desktop_sync/pipe_discard.h"
#include "src/desktop_sync/pipe_write.h"
#include "src/desktop_sync/sidecar_reply.h"
#include "src/desktop_sync/sidecar_request.h"

namespace dazo_desktop::desktop_sync {
namespace {

enum Slot : std::size_t { kInput, kOutput, kErrors, kEnded };

// How much output one advance takes before it lets the loop run again.
constexpr std::size_t kLineBudget = 256 * 1024;

bool ready(const StartedExchange::Waits& fds, Slot slot) {
  return fds[slot].fd >= 0 && fds[slot].revents != 0;
}

}  // namespace

platform::Result<StartedExchange> start_sync_sidecar(const nlohmann::json& request) {
  return start_sync_sidecar(sync_sidecar_program(), request);
}

platform::Result<StartedExchange> start_sync_sidecar(const SidecarProgram& program,
                                                     const nlohmann::json& request) {
  auto started = SidecarProcess::start(program);
  if (!started) {
    return platform::make_error("Project folder sync is not part of this DAZO build yet (" + program.display +
                                ": " + started.message() + ").");
  }
  StartedExchange exchange(std::move(*started), SidecarRequest::line(request));
  exchange.begin();
  return exchange;
}

platform::Result<nlohmann::json> run_sync_sidecar(const nlohmann::json& request) {
  return run_sync_sidecar(sync_sidecar_program(), request);
}

platform::Result<nlohmann::json> run_sync_sidecar(const SidecarProgram& program,
                                                  const nlohmann::json& request) {
  auto started = start_sync_sidecar(program, request);
  if (!started) return std::move(started).error();
  return std::move(*started).finish();
}

StartedExchange::StartedExchange(SidecarProcess child, std::string line)
    : child_(std::move(child)), line_(std::move(line)) {}

void StartedExchange::begin() {
  input_ = child_.take_stdin();
  output_ = child_.take_stdout();
  errors_ = child_.take_stderr();
  if (!input_) return fail("sidecar stdin unavailable", false);
  if (!output_) return fail("sidecar stdout unavailable", false);
  platform::set_non_blocking(input_.get());
  platform::set_non_blocking(output_.get());
  // A request that fits the pipe is handed over here and now; the sidecar
  // then starts on it while whoever waits for it gets going.
  write_rest();
}

void StartedExchange::fail(std::string text, bool kill) {
  // Once the exchange has its outcome, nothing more is sent, and a sidecar
  // that would go on writing or waiting must not hold it.
  input_.reset();
  if (kill) child_.kill();
  outcome_ = platform::make_error(std::move(text));
}

void StartedExchange::write_rest() {
  auto written = write_without_sigpipe(input_.get(), std::string_view(line_).substr(written_));
  if (!written) return fail("sidecar write failed: " + written.message(), true);
  written_ += *written;
  if (written_ < line_.size()) return;
  // End of input: the sidecar reads exactly one line.
  input_.reset();
  reader_.emplace(output_.get());
}

StartedExchange::Waits StartedExchange::waits() const {
  Waits fds{};
  for (pollfd& fd : fds) fd = {-1, POLLIN, 0};
  if (!outcome_ && input_) fds[kInput] = {input_.get(), POLLOUT, 0};
  // The output is not read before the whole request is in.
  if (output_ && (outcome_ || !input_)) fds[kOutput].fd = output_.get();
  fds[kErrors].fd = errors_.get();
  if (outcome_ || !input_) fds[kEnded].fd = child_.ended_fd();
  return fds;
}

bool StartedExchange::advance(const Waits& fds) {
  if (ready(fds, kErrors) && discard_available(errors_.get()) == PipeLeft::ended) errors_.reset();
  if (!outcome_) {
    if (input_) {
      if (ready(fds, kInput)) write_rest();
    } else if (ready(fds, kOutput) || ready(fds, kEnded)) {
      // Once the sidecar has ended, what its output holds is all of it,
      // whoever else still holds the pipe.
      read_lines(!ready(fds, kOutput));
    }
    return false;
  }
  // After the outcome, what the sidecar still writes is read away until it
  // has ended.
  if (ready(fds, kOutput) && discard_available(output_.get()) == PipeLeft::ended) output_.reset();
  if (ready(fds, kEnded) || !end_is_awaitable()) return end();
  return false;
}

void StartedExchange::read_lines(bool writer_ended) {
  if (writer_ended) reader_->writer_has_ended();
  for (std::size_t taken = 0; taken < kLineBudget;) {
    auto line = reader_->next_line();
    if (!line) {
      if (reader_->waiting()) return;
      return fail("sidecar read failed: " + line.message(), true);
    }
    if (!line->has_value()) return fail("sidecar returned no JSON response", false);
    taken += (*line)->size();
    if (std::optional<SidecarReply> reply = SidecarReply::from_line(**line)) {
      outcome_ = std::move(*reply).outcome();
      return;
    }
  }
}

bool StartedExchange::end() {
  // A pipe something the sidecar left behind still holds is read away on a
  // thread of its own; the others close.
  for (platform::UniqueFd* pipe : {&output_, &errors_}) {
    if (*pipe && discard_available(pipe->get()) == PipeLeft::more) discard_in_background(std::move(*pipe));
    pipe->reset();
  }
  child_.wait();
  return true;
}

platform::Result<nlohmann::json> StartedExchange::result() && { return std::move(*outcome_); }

platform::Result<nlohmann::json> StartedExchange::finish() && {
  for (;;) {
    Waits fds = waits();
    const bool awaits = std::any_of(fds.begin(), fds.end(), [](const pollfd& fd) { return fd.fd >= 0; });
    if (awaits && ::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      if (!outcome_) fail("sidecar read failed: " + std::system_category().message(errno), true);
      end();
      return std::move(*this).result();
    }
    if (advance(fds)) return std::move(*this).result();
  }
}

}  // namespace dazo_desktop::desktop_sync
