// The calls the key actions make into parts of the program that are still
// being built: the chat line and the side of the player's object. Each
// answers as that part does when it has nothing to do; when a part arrives,
// its function here gives way to the real call named beside it.
#pragma once

namespace keyseam {

// ---- the chat line (Com1Send, Com2Send, SendGuardMessage, SetChatMode)
enum class ChatOpener { Com1, Com2, Guard, Network };
// Opens or closes the chat line on the opener's channel: -1 when the
// radio refuses, else 0. No chat line yet: nothing opens.
inline int ToggleChatLine(ChatOpener opener) {
    (void)opener;
    return 0;
}

// ---- the player's object (ObjectManager::Player, its side nibble)
// 1 or 2; 0 while there is no player object.
inline int PlayerSide() { return 0; }

}  // namespace keyseam
