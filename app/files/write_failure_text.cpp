#include "files/write_failure_text.h"

namespace vornel::bridge {

std::optional<QString> writeFailureText(MarkWriteFailure failure) {
  switch (failure) {
    case MarkWriteFailure::noPermission: return QStringLiteral("Vornel isn’t allowed to write in its folder");
    case MarkWriteFailure::noSpace: return QStringLiteral("no space left on its disk");
    // As the file writer words it (files::refusal_text).
    case MarkWriteFailure::fileNotWritable: return QStringLiteral("Vornel isn’t allowed to write this file");
    case MarkWriteFailure::busy: return QStringLiteral("another Vornel is still writing this file");
    case MarkWriteFailure::cutShort:
      return QStringLiteral("a rewrite of this file was cut short, and Vornel can’t put it right");
    case MarkWriteFailure::photoNotWritable:
    case MarkWriteFailure::unreadableMetadata:
    case MarkWriteFailure::unsupportedFormat:
    case MarkWriteFailure::metadataTooLarge:
    case MarkWriteFailure::abandoned:
    case MarkWriteFailure::other: break;
  }
  return std::nullopt;
}

}  // namespace vornel::bridge
