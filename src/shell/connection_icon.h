#pragma once

#include <QtGlobal>

#include <optional>

struct ProgramState;
struct ShellData;

// Pictures of the connection box.
inline constexpr int ConnectingPictureCount = 5; // 0..4, the connecting animation
inline constexpr int OfflinePicture = 5;
inline constexpr int ConnectedPicture = 6;        // every other state

// Counts the call; on every sixth it returns the picture for the session
// state (the connecting frames cycle, resuming where they stopped).
std::optional<int> nextConnectionPicture(ShellData& shell, qint32 sessionState);

// The display tick's connection icon: puts that picture into the box.
void AggiornaIconaConnessione(ProgramState& state);
