// The news client's one connection to its server: the transport beneath
// (plain TCP, or TLS over it) and the buffered reader that cuts what arrives
// into lines. Requests go out whole. Every wait for the socket is made here,
// for what the transport says it waits for; a server silent for longer than
// the wait limit, or a wait that the user ends, loses the connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../platform/server_address.h"
#include "../platform/transport.h"
#include "reply_block.h"

namespace platform {
class DeflateTransport;
}

// Makes the transport of a connection over a socket that has just connected.
class TransportFactory {
 public:
  virtual ~TransportFactory() = default;
  // The transport over |connected| to the server the user named |host|;
  // null when none could be set up over it (for TLS: the handshake or the
  // check of the server's certificate failed). It then has closed the
  // socket, and |failure| says why.
  virtual std::unique_ptr<platform::Transport> Make(SOCKET connected, const std::string& host,
                                                    std::string& failure) const = 0;
};

// Plain TCP.
const TransportFactory& PlainTcp();

class ServerConnection {
 public:
  // What one receive may take. The benchmarks' build without it receives one
  // byte per call.
#ifdef TESSAVAR_NO_READAHEAD
  static constexpr std::size_t kReceiveBufferSize = 1;
#else
  static constexpr std::size_t kReceiveBufferSize = 64 * 1024;
#endif

  // What became of the stream that Open opened.
  enum class State {
    kNone,      // none is open
    kOpen,      // open, as far as is known
    kGone,      // the server ended it (a close, or 400 and a close), or it broke
    kTimedOut,  // the server was silent for longer than the wait limit
    kStopped,   // a wait was ended by the user: the reply can no longer be told apart
  };

  // Every wait is bounded by platform::GetWaitLimits (bounded_wait.h).
  // After a 503 reply, how long the server's close is waited for before
  // the reply is taken as one that leaves the connection open.
  static constexpr std::chrono::milliseconds kCloseAfterReply{500};

  ServerConnection() = default;
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;
  ~ServerConnection();

  // Connects to one of |addresses| (platform::ConnectTo: in turn, staggered,
  // within the wait limits), which it puts in |reached|, then makes the
  // transport |wrap| makes over the socket. False when there is no
  // connection; |failure| is then empty when no address connected, or the
  // factory's reason. A connect that the silence limit or the user ended
  // leaves the state kTimedOut or kStopped (no stream open), until the next
  // Open or Close.
  bool Open(const std::vector<platform::ServerAddress>& addresses, const std::string& host,
            const TransportFactory& wrap, std::string& failure, platform::ServerAddress& reached);
  // Takes |transport| as the open stream (the tests' transports).
  void Open(std::unique_ptr<platform::Transport> transport);
  bool IsOpen() const { return m_transport != nullptr; }
  State GetState() const { return m_state; }
  // The status line with which the server ended the connection (400, or 503
  // and a close); empty when it ended without one.
  const std::string& GetFarewell() const { return m_farewell; }
  // Told of every status line read: a 400 ends the connection, and so does
  // a 503 that the server follows with a close.
  void NoteStatusLine(std::string_view line);
  // Ends the stream; what was received and not read is dropped.
  void Close();
  // From now on the stream is compressed both ways (COMPRESS DEFLATE): the
  // transport is wrapped in a deflating one. False, with the stream
  // closed, when zlib could not be set up; false, with nothing changed,
  // when the stream is closed or compressed already.
  bool StartDeflate();
  bool Deflated() const { return m_deflate != nullptr; }
  // Whether what came compressed was corrupt or cut off inside a block.
  bool DeflateBroken() const;
  // Whether it broke on bytes that do not inflate, not only by its end.
  bool DeflateCorrupt() const;

  // Sends all of |request| after the requests sent ahead, waiting while the
  // socket takes no more. False when the stream broke first: the rest is
  // lost. While it waits, it takes in what the server sends, as far as the
  // buffer has room, but it cannot read replies: requests whose replies are
  // still to be read go out with SendAhead.
  bool Send(std::string_view request);
  // Sends |request|, which holds a password, as Send does, then overwrites
  // the buffer it went out from, so that no copy of it stays there. Its
  // room is made before it goes in, so no copy is left behind by growth.
  bool SendSecret(std::string_view request);
  // Sends |request| after those still waiting, as far as the socket takes
  // them now, without waiting: the rest goes out while later reads wait for
  // replies. So a server that stops reading until its replies have been
  // read never holds the reader up, however many requests are ahead.
  void SendAhead(std::string_view request);

  // The next line: the bytes up to |stop| (not kept), less one trailing CR.
  // |line| is valid until the next read; sends leave it as it is. False
  // when the stream ended or failed before |stop| came: the bytes that came
  // are the line, and every later read gives an empty line at once.
  bool ReadLine(char stop, std::string_view& line);

  // How many times a read has waited for the server so far.
  std::size_t InputWaits() const { return m_inputWaits; }

  // Reads the lines of a multi-line block up to and including its closing
  // line (reply_block.h), handing each line before it to
  // onLine(std::string_view) as it came, without its line end. A line ends
  // only at LF. False, at once, when the stream ends before the closing
  // line.
  template <typename OnLine>
  bool ReadBlockAsReceived(OnLine onLine) {
    std::string_view line;
    for (;;) {
      if (!ReadLine('\n', line)) return false;
      if (IsClosingLine(line)) return true;
      onLine(line);
    }
  }

  // The same, each line handed on as a line of the content: its stuffed
  // period removed.
  template <typename OnLine>
  bool ReadBlock(OnLine onLine) {
    return ReadBlockAsReceived([&onLine](std::string_view line) {
      TakeContentLine(line);
      onLine(line);
    });
  }

  // Reads a multi-line block as ReadBlock does into |block|, which it
  // clears first. The lines are copied from the receive buffer in runs as
  // long as the received bytes allow, not one at a time. False when the
  // stream ends before the closing line; |block| then holds the lines that
  // came whole.
  bool ReadBlockInto(ReplyBlock& block);

 private:
  // Receives into the free end of the buffer, sending what waits to go out
  // meanwhile, and waiting while nothing has come; false when the stream has
  // ended or failed.
  bool Fill();
  // Sends what waits to go out, as far as the socket takes it now. False
  // when the stream broke; what waited is then lost.
  bool SendWaiting();
  // Until nothing waits to go out; false when the stream broke.
  bool Flush();
  // Waits until the socket is ready for what the receive (when |input|) and
  // the waiting requests wait for; false when the wait fails, the server
  // stays silent past the limit, or the user ends the wait (the state says
  // which).
  bool Wait(bool input);
  // Makes room at the end of the buffer for the line that begins at
  // m_begin: moves it to the front, or, when it fills the whole buffer,
  // into m_longLine.
  void MakeRoom();
  // Ends the line being read with the bytes m_begin..end, m_longLine's
  // before them.
  std::string_view TakeLine(const char* end);
  // Forgets the long line of the last read, and gives back its room when a
  // very long one grew it.
  void ForgetLongLine();
  // The stream can no longer be used, for |why|: reads end at once and
  // nothing more goes out. The first reason is kept.
  void Lose(State why);

  std::unique_ptr<platform::Transport> m_transport;
  platform::DeflateTransport* m_deflate = nullptr;  // m_transport, when it deflates
  std::unique_ptr<char[]> m_buffer;  // kReceiveBufferSize bytes, made at the first Open
  std::size_t m_begin = 0;           // the unread bytes: m_begin..m_end
  std::size_t m_end = 0;
  std::string m_longLine;  // a line longer than the buffer, as far as it has come
  bool m_ended = false;    // the stream has ended or failed for receiving
  std::string m_outgoing;  // requests sent ahead: m_sent.. still to go out
  std::size_t m_sent = 0;
  // What the last receive and send that could not go on wait for.
  platform::Readiness m_receiveWants = platform::Readiness::kReadable;
  platform::Readiness m_sendWants = platform::Readiness::kWritable;
  std::size_t m_inputWaits = 0;
  State m_state = State::kNone;
  std::string m_farewell;
};
