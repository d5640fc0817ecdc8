#include "jet/status.h"

namespace jet {

std::string Status::ToString() const {
  if (ok()) return "OK";
  return std::to_string(number()) + ": " + description_;
}

Status ObjectInvalid() { return Status(Code::kObjectClosed, "Object invalid or no longer set."); }

Status NoCurrentRecord() { return Status(Code::kNoCurrentRecord, "No current record."); }

Status RecordIsDeleted() { return Status(Code::kRecordDeleted, "Record is deleted."); }

Status ItemNotFound() { return Status(Code::kItemNotFound, "Item not found in this collection."); }

Status DataTypeConversion() { return Status(Code::kTypeMismatch, "Data type conversion error."); }

Status FileNotFound(const std::string& path) {
  return Status(Code::kFileNotFound, "Could not find file '" + path + "'.");
}

Status CannotOpenFile(const std::string& path) {
  return Status(Code::kCannotOpen, "Could not open file '" + path + "'.");
}

Status CannotWriteFile(const std::string& path) {
  return Status(Code::kCannotOpen, "Could not write the file '" + path + "'.");
}

Status UnrecognizedFormat(const std::string& path) {
  return Status(Code::kNotADatabase, "Unrecognized database format '" + path + "'.");
}

Status ReadOnlyObject() {
  return Status(Code::kReadOnly, "Cannot update. Database or object is read-only.");
}

Status Corrupt(const std::string& what) {
  return Status(Code::kCorrupt, "The database is damaged: " + what + ".");
}

}  // namespace jet
