#pragma once
// The public lobby: server list, announcement and removal.

// Shutdown: if the host was announced, clear the flag and send the removal request.
void removeFromLobby();
