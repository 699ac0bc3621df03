/*
 * Words two failures itself and takes the rest from the file writer's refusals; a failure the
 * writer has no answer for gets no text, which leaves the wording to the caller.
 */
#include "files/write_failure_text.h"

#include "files/file_contents.h"

namespace vornel::bridge {

std::optional<QString> writeFailureText(MarkWriteFailure failure) {
  switch (failure) {
    case MarkWriteFailure::noSpace: return QStringLiteral("no space left on its disk");
    case MarkWriteFailure::tooLarge: return QStringLiteral("this file is too large for Vornel to rewrite in place");
    default: break;
  }
  // The writer's refusals in the writer's own words.
  if (const std::optional<int> answer = writerRefusal(failure)) return refusalText(*answer);
  return std::nullopt;
}

}  // namespace vornel::bridge
