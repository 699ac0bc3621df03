// Reading a chunked reply from the account service of this computer as it
// arrives, a few kilobytes at a time: each piece costs the same however much
// of the body came before it.

#include "account/http_reply_reader.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray chunkedReply(int chunks) {
  QByteArray reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const QByteArray chunk(1024, 'x');
  for (int i = 0; i < chunks; ++i) reply += "400\r\n" + chunk + "\r\n";
  return reply + "0\r\n\r\n";
}

void BM_ReadAChunkedReplyInPieces(benchmark::State &state) {
  const QByteArray reply = chunkedReply(int(state.range(0)));
  constexpr qsizetype piece = 4096;
  for (auto _ : state) {
    vornel::account::HttpReplyReader reader;
    for (qsizetype at = 0; at < reply.size(); at += piece) reader.read(reply.mid(at, piece));
    if (reader.body().size() != state.range(0) * 1024) return state.SkipWithError("the body did not read");
  }
  state.SetBytesProcessed(state.iterations() * reply.size());
}
BENCHMARK(BM_ReadAChunkedReplyInPieces)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
