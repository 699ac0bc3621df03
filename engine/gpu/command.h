#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vornel::gpu {

// One recorded pass: a kernel that runs over its target when the command
// buffer holding it is submitted.
struct RecordedPass {
  std::string label;
  std::function<void()> run;
};

struct CommandBuffer {
  std::string label;
  std::vector<RecordedPass> passes;
};

// Records passes in order; nothing runs until the finished command buffer is
// submitted to the queue. A pass captures the textures and buffers it binds
// (shared), so uniforms written before the submission are the ones it reads.
class CommandEncoder {
 public:
  explicit CommandEncoder(std::string label) { buffer_.label = std::move(label); }

  void record(std::string pass_label, std::function<void()> run) {
    buffer_.passes.push_back({std::move(pass_label), std::move(run)});
  }

  // Labels of the passes recorded so far, in order.
  std::vector<std::string> pass_labels() const {
    std::vector<std::string> labels;
    for (const RecordedPass &pass : buffer_.passes) labels.push_back(pass.label);
    return labels;
  }

  CommandBuffer finish() && { return std::move(buffer_); }

 private:
  CommandBuffer buffer_;
};

}  // namespace vornel::gpu
