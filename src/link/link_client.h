#pragma once

#include "link/link_records.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

struct LinkServerState;
struct LinkContext;

// Results of a link transaction.
inline constexpr int LINK_RESULT_OK = 0;
// 1 to 3 are the parse results of link_records.h.
inline constexpr int LINK_RESULT_FAILED = 4; // time-out or send failure

// The reply is looked for at least this often while a transaction waits.
inline constexpr int LINK_POLL_MS = 10;

// Starts the edition's link server from the program's own folder, its
// standard input and output on two pipes. A failure shows its fixed box and
// start-up goes on; every later transaction then times out.
void StartLinkServer(LinkContext& state);
// The same from a given folder (the staged bin folder in tests).
void StartLinkServer(LinkContext& state, const QString& programFolder);

// Writes one request record in one piece: 0 written, 4 failed (after a
// "WritePipe_Err: " box).
int WritePipe(LinkContext& state, int command, quint8 byte4, quint8 flags, quint8 byte6, quint8 byte7,
              quint8 byte8, const QByteArray& text);

// Parses one reply record into the link state: 0 ok, 1 bad header, 2 type
// out of range, 3 payload too short for the type. With a bad header the type
// is -1, the payload empty and the link state unchanged.
int ParseLinkReply(LinkServerState& link, const QByteArray& raw, int& type, QByteArray& payload);

// One transaction: writes the request and waits for its reply, each window
// `windowUs` long. 0 ok, 1 to 3 a malformed reply, 4 time-out (three silent
// windows) or send failure. `rawReply` receives the record as read, empty
// when nothing was read. After a time-out nothing more is sent: every later
// call fails at once.
int SendLinkCommand(LinkContext& state, int command, const QByteArray& text, std::int64_t windowUs,
                    QByteArray& rawReply);
int SendLinkCommand(LinkContext& state, int command, const QByteArray& text, std::int64_t windowUs);
