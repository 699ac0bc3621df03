/*
 * Runs a decoder program as a child process and trades framed messages with it, one request and
 * one reply at a time. Starting spawns the program with a socket as its input and a pipe as its
 * output, then sends a Hello through the same call that later requests use; the helper is handed
 * out only when the versions match. Once the helper object exists it owns the child and our two
 * ends, so a failed handshake cleans up through the destructor.
 */
#include "core/rawd_helper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "raw_proto/limits.h"

extern char **environ;

namespace vornel::rawd {
namespace {

RawdError start_error(std::string text) { return {RawdError::Kind::Start, std::move(text)}; }

void close_fd(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

Helper::Helper(pid_t pid, int input_fd, int output_fd, std::chrono::milliseconds inactivity_limit)
    : pid_(pid),
      input_fd_(input_fd),
      output_fd_(output_fd),
      writer_(input_fd, inactivity_limit),
      reader_(output_fd, inactivity_limit) {}

Helper::~Helper() {
  ::kill(pid_, SIGKILL);
  // The kill has to come first, as this wait has no time limit and would block on a child that
  // still runs. A signal can interrupt the wait, so EINTR tries again until the child is reaped
  // and leaves no zombie.
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  close_fd(input_fd_);
  close_fd(output_fd_);
}

RawdResult<std::unique_ptr<Helper>> Helper::start(const std::filesystem::path &program,
                                                  std::chrono::milliseconds inactivity_limit,
                                                  std::chrono::milliseconds start_limit) {
  // Close-on-exec on our ends keeps them out of the child and out of any
  // other program the host process starts meanwhile.
  int input[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0)
    return start_error("cannot start " + program.string() + ": " + std::strerror(errno));
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) {
    // Saved at once, since the closes below may overwrite errno.
    int error = errno;
    close_fd(input[0]);
    close_fd(input[1]);
    return start_error("cannot start " + program.string() + ": " + std::strerror(error));
  }

  // Developed frames run to hundreds of megabytes; a larger pipe moves them
  // in far fewer wake-ups. Where the system refuses, the default serves.
  ::fcntl(output[0], F_SETPIPE_SZ, 1 << 20);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies that dup2 makes in the child do not carry close-on-exec, so of the four ends only
  // those on descriptors 0 and 1 reach the program.
  posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  std::string path = program.string();
  char *argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself and need not set errno, so the failure message is
  // made from the return value.
  int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies by now. If our copy of the pipe's write end stayed open, a dead
  // child would never show as end of file on the reading side.
  close_fd(input[1]);
  close_fd(output[1]);
  if (spawned != 0) {
    close_fd(input[0]);
    close_fd(output[0]);
    return start_error("cannot start " + path + ": " + std::strerror(spawned));
  }

  // The handshake runs under start_limit; the caller's inactivity_limit takes over only after the
  // versions have matched.
  std::unique_ptr<Helper> helper(new Helper(pid, input[0], output[0], start_limit));
  auto hello = helper->call(raw_proto::request::Hello{raw_proto::kProtocolVersion}, {});
  if (!hello.has_value()) return start_error("handshake failed: " + hello.error().message);
  const raw_proto::Response &reply = hello.value().reply;
  if (const auto *answer = std::get_if<raw_proto::response::Hello>(&reply)) {
    if (answer->version == raw_proto::kProtocolVersion) {
      helper->set_inactivity_limit(inactivity_limit);
      return helper;
    }
    return start_error("the RAW decoder speaks protocol v" + std::to_string(answer->version) + ", this build speaks v" +
                       std::to_string(raw_proto::kProtocolVersion));
  }
  if (const auto *error = std::get_if<raw_proto::response::Error>(&reply)) return start_error(error->message);
  return start_error("unexpected handshake response");
}

void Helper::set_inactivity_limit(std::chrono::milliseconds limit) {
  writer_.set_inactivity_limit(limit);
  reader_.set_inactivity_limit(limit);
}

raw_proto::IoResult<Exchange> Helper::call(const raw_proto::Request &request, std::span<const std::uint8_t> payload,
                                           raw_proto::PayloadSink *sink) {
  if (auto failed = raw_proto::write_message(writer_, request, payload)) {
    // Here the decoder went away before the whole request was written. A Gone from the reads below
    // keeps its cause, so the caller can tell the two cases apart.
    if (failed->cause == raw_proto::IoError::Cause::Gone) failed->cause = raw_proto::IoError::Cause::Unsent;
    return *failed;
  }
  auto reply = raw_proto::read_message(reader_);
  if (!reply.has_value()) return reply.error();
  if (auto too_large = raw_proto::payload_ceiling_error(reply.value())) return *too_large;
  if (sink) {
    const std::uint64_t len = raw_proto::payload_length(reply.value());
    if (auto failed = raw_proto::read_payload_into(reader_, reply.value(), len, *sink)) return *failed;
    return Exchange{std::move(reply.value()), {}};
  }
  auto bytes = raw_proto::read_payload(reader_, raw_proto::payload_length(reply.value()));
  if (!bytes.has_value()) return bytes.error();
  return Exchange{std::move(reply.value()), std::move(bytes.value())};
}

}  // namespace vornel::rawd
