#pragma once
// Inputs whose meaning depends on the screen, turned into the keys the game already reads, just
// before its update; the game itself never knows where they came from:
//   * a pad's Start (VK_GAMEPAD_MENU): on a logo screen or the title it starts a game (Space;
//     from a logo once to reach the title and once more the next frame); in play it pauses
//     (Escape) and resumes (Space); after "Game Over" it goes back to the title (Escape);
//   * losing the focus in play: the key tables are cleared (nothing held or let go while away
//     counts) and a running game pauses as Escape pauses it. Regaining the focus resumes nothing.
// Both arrive as window messages, so a replay repeats them exactly.
namespace wendry {

void HandleScreenKeys();

}  // namespace wendry
