// Linked into wendry.js as a JavaScript library (--js-library): the runtime helpers SDL2's
// Emscripten backends call from their inline JavaScript, which the linker cannot see and would
// otherwise leave out (Web Audio's resume on the first key or click, the calls into SDL's
// callbacks). Emscripten's own SDL port asks for the same two.
mergeInto(LibraryManager.library, {
  wendry_sdl_runtime__deps: ['$autoResumeAudioContext', '$dynCall'],
  wendry_sdl_runtime: function () {},
});
