// Compiled as a file of the game's rules is, with the include folders the build gives them: one
// header at a time, named by MVX_PROBE. The engine's public face compiles; nothing of Ogre's, SDL's
// or the engine's insides, nor the test driver, does.
#include MVX_PROBE

int main() {}
