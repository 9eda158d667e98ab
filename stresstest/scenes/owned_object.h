// Release of the framework objects a scene owns: each has a destroy
// operation that frees its GL and CPU resources, and is then deleted.
#pragma once

template <class T>
void destroyOwned(T*& object) {
  if (!object) return;
  object->destroy();
  delete object;
  object = nullptr;
}
