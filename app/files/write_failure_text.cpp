#include "files/write_failure_text.h"

namespace vornel::bridge {

std::optional<QString> writeFailureText(MarkWriteFailure failure) {
  switch (failure) {
    case MarkWriteFailure::noPermission: return QStringLiteral("Vornel isn’t allowed to write in its folder");
    case MarkWriteFailure::noSpace: return QStringLiteral("no space left on its disk");
    case MarkWriteFailure::fileNotWritable:
    case MarkWriteFailure::unreadableMetadata:
    case MarkWriteFailure::unsupportedFormat:
    case MarkWriteFailure::metadataTooLarge:
    case MarkWriteFailure::abandoned:
    case MarkWriteFailure::other: break;
  }
  return std::nullopt;
}

}  // namespace vornel::bridge
