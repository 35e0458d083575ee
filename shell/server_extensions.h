// Which of the server's extensions the client uses: in the reading view,
// CAPABILITIES, the subject listing in one request per range and, unless
// TESSAVAR_COMPRESS is "off" (or "0"), COMPRESS DEFLATE. Outside it, none:
// the exchange is the plain one, byte for byte.
#pragma once

// Tells g_nntp, before a logon.
void ChooseServerExtensions();

// After a command: when the compressed stream from the server broke, says
// so; the connection has been closed.
void ReportBrokenCompression();
