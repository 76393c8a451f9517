// TEMPORARY: the few player-window calls start-up makes, until the player window's own
// code lands; the same names and order (register the class, create the window, prepare
// its drawing, shape, tooltips). It shows the skin's face and takes hand-offs and Escape.
#pragma once

#include <windows.h>

#include "engine/engine.h"
#include "playlist/playlist.h"

namespace quorbel::standin {

inline constexpr char kPlayerClassName[] = "Quorbel";
inline constexpr char kPlayerWindowTitle[] = "Quorbel";

struct PlayerWindow {
    HWND hwnd = nullptr;
    EngineHandle* engine = nullptr;
    Playlist* playlist = nullptr;
};
PlayerWindow& playerWindow();

int registerPlayerClass(HINSTANCE instance);
HWND createPlayerWindow(HINSTANCE instance, int x, int y);
int preparePlayerDrawing(HWND window);
void applyPlayerShape(HWND window);
HWND createPlayerTooltips(HWND window);
void drawButtons();
void sendEqualiser();
void playerTitleChanged(void* view, const TrackRecord* active);
void playerRedraw(void* view);

}  // namespace quorbel::standin
