#pragma once

#include <QByteArray>

namespace vornel::test {

// A sidecar as darktable writes one: the rating as an attribute beside the
// program's own, and an editing history of `steps` entries, each with
// `paramsLength` bytes of parameters (darktable's are often hundreds), in a
// packet wrapper.
QByteArray darktableSidecar(const QByteArray &rating, int steps, int paramsLength = 96);

}  // namespace vornel::test
