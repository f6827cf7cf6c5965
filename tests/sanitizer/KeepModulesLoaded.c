/* Preloaded into every program of the sanitized test build (LD_PRELOAD), this makes dlclose keep
 * the library loaded. The leak check runs at exit, after SDL has closed the GL driver and the
 * other libraries it opened at run time: memory those libraries still held through their own
 * globals would then be reported as leaked, with stacks in unmapped code that no suppression can
 * name. With the libraries kept, such memory stays reachable, and a real leak in a library from
 * outside the project carries the library's name, which lsan.supp can match.
 *
 * It does not touch our own code's allocations, and it is built without sanitizers, so the
 * tests' child programs that are not ours (the shell, Xvfb, ImageMagick) load it unharmed. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
