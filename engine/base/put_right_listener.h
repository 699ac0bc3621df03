#pragma once

// Who is told of each photo a settling made whole again (on_photo_put_right
// in file_replacement.h), whichever step settled it.

#include <functional>
#include <string>

namespace vornel::files {

void set_put_right_listener(std::function<void(const std::string &photo)> listener);

// Tells the listener, where one is set, that the photo at `photo` was put
// right.
void tell_put_right(const std::string &photo);

}  // namespace vornel::files
