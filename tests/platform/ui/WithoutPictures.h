#pragma once
// Takes the compiled-in button pictures and icons out of the program while
// it lives, so that tests can see what a dialog does without them.

#include <QtGlobal>

// The resource functions are declared outside every namespace.
inline void RailvoxDropPictures()
{
    Q_CLEANUP_RESOURCE(railvox_images);
}
inline void RailvoxRestorePictures()
{
    Q_INIT_RESOURCE(railvox_images);
}

namespace railvox::test {

class WithoutPictures {
public:
    WithoutPictures() { RailvoxDropPictures(); }
    ~WithoutPictures() { RailvoxRestorePictures(); }
    WithoutPictures(const WithoutPictures&) = delete;
    WithoutPictures& operator=(const WithoutPictures&) = delete;
};

} // namespace railvox::test
