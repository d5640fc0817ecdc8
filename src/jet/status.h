// Errors of the Access file engine.
//
// Every failure is a value carrying the number and the description that the
// data-access interface gives for it, so that a window's run-time error
// report can show both. Success carries nothing.

#ifndef NUVADRI_JET_STATUS_H_
#define NUVADRI_JET_STATUS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace jet {

// Error numbers, as the data-access interface numbers them.
enum class Code : int {
  kOk = 0,
  kNoCurrentRecord = 3021,       // "No current record."
  kRecordDeleted = 3167,         // "Record is deleted." (the current row was deleted)
  kUpdateWithoutEdit = 3020,     // "Update or CancelUpdate without AddNew or Edit."
  kDuplicateKey = 3022,          // duplicate value in a unique index
  kFileNotFound = 3024,          // "Could not find file '...'."
  kIoError = 3043,               // disk or network error
  kCannotOpen = 3051,            // file opened exclusively, read-only or no permission
  kFileInUse = 3045,             // "Could not use '...'; file already in use."
  kTableNotFound = 3078,         // "... could not find the input table or query '...'."
  kFieldTooSmall = 3163,         // text longer than the field
  kCannotUpdateField = 3164,     // "Field cannot be updated." (AutoNumber)
  kTypeMismatch = 3421,          // "Data type conversion error."
  kItemNotFound = 3265,          // "Item not found in this collection." (field position)
  kNullNotAllowed = 3314,        // required column without a value
  kZeroLengthNotAllowed = 3315,  // zero-length text where not allowed
  kNotADatabase = 3343,          // "Unrecognized database format '...'."
  kCorrupt = 3049,               // damaged file
  kLocked = 3218,                // another writer holds the file
  kReadOnly = 3027,              // "Cannot update. Database or object is read-only."
  kObjectClosed = 3420,          // "Object invalid or no longer set."
  kUnsupported = 3251,           // "Operation is not supported for this type of object."
  kKeyNotEncodable = 3155,       // a text key the sort order cannot encode
  kRecordTooLarge = 3047,        // "Record is too large." (a row past what a data page keeps)
};

class Status {
 public:
  Status() = default;  // success
  Status(Code code, std::string description) : code_(code), description_(std::move(description)) {}

  static Status Ok() { return Status(); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  int number() const { return static_cast<int>(code_); }
  const std::string& description() const { return description_; }

  // "3021: No current record." style text, for logs and tools.
  std::string ToString() const;

 private:
  Code code_ = Code::kOk;
  std::string description_;
};

// A value or the error that took its place.
template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}       // NOLINT: implicit by design
  Result(Status error) : v_(std::move(error)) {}  // NOLINT: REQUIRES !error.ok()

  bool ok() const { return v_.index() == 0; }
  // REQUIRES: ok()
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  Status status() const { return ok() ? Status() : std::get<1>(v_); }

 private:
  std::variant<T, Status> v_;
};

// ---- Access's messages ----
//
// The errors the engine gives in Access's words (or, where Access has none,
// in words of its own), spelled once here for every part of the engine that
// gives them.

// Of a closed database or record set.
Status ObjectInvalid();
Status NoCurrentRecord();
// Of a current row that was deleted.
Status RecordIsDeleted();
// Of a field position outside the record set.
Status ItemNotFound();
Status DataTypeConversion();
Status TableNotFound(const std::string& name);

// Of files.
Status FileNotFound(const std::string& path);
Status CannotOpenFile(const std::string& path);
// Of a new file that could not be put in place.
Status CannotWriteFile(const std::string& path);
// Of a new file where one exists already.
Status FileExists(const std::string& path);
// Of a file another program has open.
Status FileInUse(const std::string& path);
Status UnrecognizedFormat(const std::string& path);
// Of a file of Access 2007 or later (ACE).
Status FormatTooNew(const std::string& path);
// Of a file whose pages are encoded.
Status FormatEncoded(const std::string& path);
Status ReadOnlyObject();
// Of a change Access 97 text cannot hold: a file of another code page.
Status CodePageUnsupported(int code_page);
// Of another writer holding the file too long.
Status CurrentlyLocked();
Status DiskError();
Status DiskErrorReading(const std::string& path);
Status DiskErrorWriting(const std::string& path);

// Of a file whose structures do not hold together: "The database is damaged:
// <what>."
Status Corrupt(const std::string& what);
Status PageBeyondEnd(uint32_t page_no);

// Of Update or CancelUpdate with no row being added or edited.
Status UpdateWithoutEdit();
// Of a value given to a field the engine fills itself (AutoNumber).
Status CannotUpdateField();

// Of a row refused (see column_rules.h).
Status NullNotAllowed(const std::string& field);
Status ZeroLengthNotAllowed(const std::string& field);
// As a value assigned to a field is refused.
Status FieldTooSmall();
// As a row being encoded is refused, naming the field.
Status FieldTooSmall(const std::string& field);
// Of a long value longer than a row can point to.
Status LongValueTooLong();
Status TypeMismatch(const std::string& field);
Status RecordTooLarge();

// Of a key refused.
Status NullInPrimaryKey();
// A repeated key of the unique index named index.
Status DuplicateKey(const std::string& index);
Status KeyTooLong();

}  // namespace jet

#endif  // NUVADRI_JET_STATUS_H_
