#pragma once
// The web page around a browser build, as the game hears it: the page says when it is hidden (a
// tab switched away from, closed or reloaded hides it first: the last moment the game is sure to
// run, since a page is never quit), and asks for the game's status (its test and benchmarks).
// The shell registers what to do; elsewhere there is no page and nothing is called.
namespace wendry {

using PageHiddenHandler = void (*)();
// A JSON text that stays valid until the next call.
using PageStatusHandler = const char* (*)();

void SetPageHandlers(PageHiddenHandler onHidden, PageStatusHandler status);

}  // namespace wendry
