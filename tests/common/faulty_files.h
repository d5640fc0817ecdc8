// Database files that refuse writing or stop taking writes part way, whoever
// runs the tests (root too, whom a file's mode does not stop): while a
// FaultyFiles lives, every database the engine opens by path goes through it.

#ifndef NUVADRI_TESTS_COMMON_FAULTY_FILES_H_
#define NUVADRI_TESTS_COMMON_FAULTY_FILES_H_

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "jet/internals.h"
#include "jet/pager.h"

namespace nuvadri_test {

class FaultyFiles : public jet::FileHook {
 public:
  FaultyFiles() { jet::Internals::SetFileHook(this); }
  ~FaultyFiles() override { jet::Internals::SetFileHook(nullptr); }
  FaultyFiles(const FaultyFiles&) = delete;
  FaultyFiles& operator=(const FaultyFiles&) = delete;

  // Files are named by their file name, without regard to case.
  // The file opens read-only, as one without write permission does.
  void RefuseWriting(const std::string& name) { refused_.insert(Key(name)); }
  // The file takes `writes` more page writes (over all its openings), then
  // fails every later one, changing nothing, as if the disk had stopped.
  void CutAfter(const std::string& name, uint64_t writes) {
    limit_[Key(name)] = writes_[Key(name)] + writes;
  }
  // Page writes asked of the file so far, cut or not.
  uint64_t writes(const std::string& name) const {
    auto it = writes_.find(Key(name));
    return it == writes_.end() ? 0 : it->second;
  }

  bool RefusesWriting(const std::string& path) override { return refused_.count(Key(path)) > 0; }
  std::unique_ptr<jet::PageFile> Wrap(const std::string& path,
                                      std::unique_ptr<jet::PageFile> file) override {
    return std::make_unique<Faulty>(this, Key(path), std::move(file));
  }

 private:
  static std::string Key(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
  }
  bool Cut(const std::string& key) const {
    auto limit = limit_.find(key);
    return limit != limit_.end() && writes(key) > limit->second;
  }

  class Faulty : public jet::PageFile {
   public:
    Faulty(FaultyFiles* owner, std::string key, std::unique_ptr<jet::PageFile> base)
        : owner_(owner), key_(std::move(key)), base_(std::move(base)) {}
    jet::Status ReadPage(uint32_t page_no, uint8_t* buf) override {
      return base_->ReadPage(page_no, buf);
    }
    jet::Status WritePage(uint32_t page_no, const uint8_t* buf) override {
      ++owner_->writes_[key_];
      if (owner_->Cut(key_)) return Failed();
      return base_->WritePage(page_no, buf);
    }
    jet::Status Sync() override { return owner_->Cut(key_) ? Failed() : base_->Sync(); }
    uint32_t page_count() const override { return base_->page_count(); }
    uint32_t page_size() const override { return base_->page_size(); }
    jet::Status LockForWriting(bool* changed) override { return base_->LockForWriting(changed); }
    void Unlock() override { base_->Unlock(); }

   private:
    static jet::Status Failed() {
      return jet::Status(jet::Code::kIoError, "Disk or network error.");
    }
    FaultyFiles* owner_;
    std::string key_;
    std::unique_ptr<jet::PageFile> base_;
  };

  std::set<std::string> refused_;
  std::map<std::string, uint64_t> limit_;
  std::map<std::string, uint64_t> writes_;
};

}  // namespace nuvadri_test

#endif  // NUVADRI_TESTS_COMMON_FAULTY_FILES_H_
