// A private folder for the files of one test, removed with everything in it
// when the object goes.
#pragma once

#include <string>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Name() const { return m_name; }
  std::string Path(const std::string& file) const { return m_name + "/" + file; }

  void Write(const std::string& file, const std::string& bytes) const;
  // The file's bytes; "(none)" when it cannot be read.
  std::string Read(const std::string& file) const;

 private:
  std::string m_name;
};
