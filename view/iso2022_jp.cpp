#include "iso2022_jp.h"

#include <algorithm>
#include <utility>

#include "iso2022_runs.h"

namespace view {

namespace {

using platform::kReplacementCharacter;

// Whether only ISO-2022-JP-3 knows the set of |run| (JIS X 0213);
// ISO-2022-JP-2 knows the others.
bool NeedsIso2022Jp3(TextRun run) {
  return run == TextRun::kJisX0213Plane1 || run == TextRun::kJisX0213Plane2;
}

class Iso2022JpDecoder final : public platform::TextDecoder, private TextRunSink {
 public:
  Iso2022JpDecoder(std::unique_ptr<platform::TextDecoder> cp932, OpenConverter open)
      : m_cp932(std::move(cp932)), m_open(open) {}

  void Feed(std::string_view bytes, std::string& utf8) override {
    m_out = &utf8;
    m_runs.Feed(bytes, *this);
  }
  void Finish(std::string& utf8) override {
    m_out = &utf8;
    m_runs.Finish(*this);
    m_cp932->Finish(utf8);
  }

 private:
  void Piece(TextRun run, std::string_view bytes) override {
    if (run == TextRun::kShiftJis && !bytes.empty()) {
      m_cp932->Feed(bytes, *m_out);
      return;
    }
    // A designation, or a run of another set: a character cut off before it
    // is a broken one.
    m_cp932->Finish(*m_out);
    if (bytes.empty()) return;
    if (run == TextRun::kJisX0208) {
      FromJisX0208(bytes);
    } else if (run == TextRun::kKatakana) {
      FromKatakana(bytes);
    } else if (run == TextRun::kUndesignated) {
      m_out->append(kReplacementCharacter);
    } else {
      FromSystem(run, bytes);
    }
  }

  void FromJisX0208(std::string_view bytes) {
    const bool odd = bytes.size() % 2 != 0;
    if (odd) bytes.remove_suffix(1);
    m_cp932->Feed(JisToShiftJis(TextRun::kJisX0208, bytes), *m_out);
    m_cp932->Finish(*m_out);
    if (odd) m_out->append(kReplacementCharacter);
  }

  // Katakana bytes through code page 932, a byte out of their range U+FFFD.
  void FromKatakana(std::string_view bytes) {
    while (!bytes.empty()) {
      std::size_t kana = 0;
      while (kana < bytes.size() && IsKatakanaByte(bytes[kana])) ++kana;
      m_cp932->Feed(JisToShiftJis(TextRun::kKatakana, bytes.substr(0, kana)), *m_out);
      bytes.remove_prefix(kana);
      if (bytes.empty()) break;
      m_out->append(kReplacementCharacter);
      bytes.remove_prefix(1);
    }
    m_cp932->Finish(*m_out);
  }

  // Each character with its designation through the system's converter.
  void FromSystem(TextRun run, std::string_view bytes) {
    platform::TextConverter* converter = ConverterFor(run);
    const std::size_t width = IsPairRun(run) ? 2 : 1;
    std::string designated;
    for (; !bytes.empty(); bytes.remove_prefix(std::min(width, bytes.size()))) {
      designated.assign(DesignationOf(run));
      designated.append(bytes.substr(0, width));
      const bool whole = bytes.size() >= width;
      if (!whole || converter == nullptr || !converter->Convert(designated, *m_out))
        m_out->append(kReplacementCharacter);
    }
  }

  platform::TextConverter* ConverterFor(TextRun run) {
    const bool jp3 = NeedsIso2022Jp3(run);
    Opened& opened = jp3 ? m_jp3 : m_jp2;
    if (!opened.tried) {
      opened.tried = true;
      opened.converter =
          jp3 ? m_open("ISO2022JP3", "ISO-2022-JP-3") : m_open("ISO2022JP2", "ISO-2022-JP-2");
    }
    return opened.converter.get();
  }

  struct Opened {
    bool tried = false;
    std::unique_ptr<platform::TextConverter> converter;
  };

  std::unique_ptr<platform::TextDecoder> m_cp932;
  OpenConverter m_open;
  Opened m_jp2;
  Opened m_jp3;
  Iso2022Runs m_runs;
  std::string* m_out = nullptr;
};

}  // namespace

std::unique_ptr<platform::TextDecoder> OpenIso2022JpDecoder(OpenConverter open) {
  std::unique_ptr<platform::TextDecoder> cp932 = platform::OpenSystemDecoder("CP932", "CP932");
  if (cp932 == nullptr) return nullptr;
  return std::make_unique<Iso2022JpDecoder>(std::move(cp932), open);
}

}  // namespace view
