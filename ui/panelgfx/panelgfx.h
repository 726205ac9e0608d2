// panelgfx: the front end's drawing library. First form: its start and end
// with the buffer set; display set-up and painters come with the
// user-interface framework.
#pragma once

class Buffer;
struct Font;

constexpr int kUIBufferSlots = 5;

// Makes (or reuses) the buffer set with five empty slots and loads the
// bitmap font.
void PanelgfxInit();
// Releases the buffer set's storage (not the buffers) and the font.
void PanelgfxTerm();

// The bitmap font "E_FONT01.FNT"; null when it was not found.
Font* UIBitmapFont();

// A slot of the buffer set; null when empty or outside Init and Term.
Buffer* UIBufferSlot(int slot);
