// Large resource libraries: packing files into one, and reading them back in place.
#include "io/ylargeresourcelibrary.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/yvariant.h"
#include "io/yfile.h"
#include "io/yhashstream.h"

namespace {

bool IsNamed(const YXmlItem& item, const char* name) {
  return CompareFoldedTexts(item.name, YString::ConstructFromAscii(name)) == 0;
}

void ReadExactly(YStream& stream, void* buffer, int64_t count) {
  if (stream.Read(buffer, count) < count) ThrowStreamReadError();
}

[[noreturn]] void ThrowFormat(const char* message) { ThrowYException(YString::ConstructFromAscii(message)); }

YVariant Int64(int64_t value) {
  YVariant variant;
  variant.SetInt64(value);
  return variant;
}

// Depth first in document order, the start item first.
YXmlItem* NextInWalk(YXmlItem* item, const YXmlItem* start) {
  if (item->subItems.first != nullptr) return item->subItems.first;
  while (item != start) {
    if (item->next != nullptr) return item->next;
    item = item->parent;
    if (item == nullptr) break;
  }
  return nullptr;
}

// The path of an element for a failure report.
YString ElementPath(const YXmlItem& element) {
  return element.GetAttributeText("path", YString());
}

}  // namespace

// ---- YResourceFileStream ----

YResourceFileStream::~YResourceFileStream() { CloseAll(); }

void YResourceFileStream::CloseAll() noexcept {
  sizeStream.Detach();
  // Decompressors have nothing to finish, so closing them does not throw.
  try {
    zlib.Close();
    bzip2.Close();
  } catch (...) {
  }
  memory.ReleaseBlock();
}

void YResourceFileStream::Open(const uint8_t* view, YStream* source, int64_t start, int64_t size,
                               int64_t limit, int32_t kind, bool scrambled) {
  CloseAll();
  if (start < 0 || size < 0) ThrowFormat("Packed file lies outside the resource library.");
  YStream* stream;
  if (view != nullptr) {
    if (start > limit) ThrowFormat("Packed file lies outside the resource library.");
    if (start < limit) memory.Attach(view + start, limit - start);
    stream = &memory;
  } else {
    if (source == nullptr) ThrowFormat("Packed file lies outside the resource library.");
    source->Seek(start, 0);
    stream = source;
  }
  if (kind == 1) {
    zlib.Open(stream, false, 0);
    zlib.SetScrambled(scrambled);
    stream = &zlib;
  } else if (kind == 2) {
    bzip2.Open(stream, false, 0);
    stream = &bzip2;
  }
  sizeStream.Attach(stream, size, false, false);
}

// ---- packing ----

int64_t YLargeResourceLibrary::PackStream(YStream& source, YStream& out, int32_t flags) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[kBlockSize]);
  int64_t total = 0;
  auto pump = [&](YStream& target) {
    for (int64_t n; (n = source.Read(block.get(), kBlockSize)) > 0;) {
      target.Write(block.get(), n);
      total += n;
    }
  };
  if ((flags & kCompressFiles) == 0) {
    pump(out);
  } else if ((flags & kBzip2) != 0) {
    std::unique_ptr<YBzip2Stream> bzip2(new YBzip2Stream);
    bzip2->Open(&out, true, 100);
    pump(*bzip2);
    bzip2->Finish();
    bzip2->Close();
  } else {
    std::unique_ptr<YZlibStream> zlib(new YZlibStream);
    zlib->Open(&out, true, 100);
    zlib->SetScrambled((flags & kScrambled) != 0);
    pump(*zlib);
    zlib->FinishDeflate();
    zlib->Close();
  }
  return total;
}

YLargeResourceLibrary::PackFileTask::~PackFileTask() { delete source; }

YString YLargeResourceLibrary::PackFileTask::GetIdentity() const {
  return YString::FromInteger(static_cast<int64_t>(reinterpret_cast<uintptr_t>(this)), 16, 16, u'0');
}

void YLargeResourceLibrary::PackFileTask::Run(YThreadPool*, YThreadPoolWorker*) {
  try {
    const int64_t size = PackStream(*source, packed, flags);
    YLock hold(lock, true, true);
    const int64_t position = output->GetPosition();
    packed.Seek(0, 0);
    CopyStream(packed, *output, packed.GetSize());
    element->SetAttribute("filestart", Int64(position - dataStart));
    element->SetAttribute("filesize", Int64(size));
  } catch (const YException& e) {
    failure = e.message.IsEmpty() ? YString("error") : e.message;
  } catch (const std::bad_alloc&) {
    failure = YString("Out of memory.");
  } catch (...) {
    failure = YString("Unknown error.");
  }
  delete source;
  source = nullptr;
  packed.ReleaseBlock();
  done = true;
}

int32_t YLargeResourceLibrary::PackFiles(const YString& base, YXmlItem& root, YStream& output,
                                         YPackSourceOpener& opener, int32_t flags) {
  const int64_t dataStart = output.GetPosition();
  int32_t batches = 0;
  if ((flags & kCompressFiles) == 0 || (flags & kSequential) != 0) {
    for (YXmlItem* item = &root; item != nullptr; item = NextInWalk(item, &root)) {
      std::unique_ptr<YStream> source(opener.OpenSource(base, *item));
      if (!source) continue;
      const int64_t position = output.GetPosition();
      const int64_t size = PackStream(*source, output, flags);
      item->SetAttribute("filestart", Int64(position - dataStart));
      item->SetAttribute("filesize", Int64(size));
    }
    Write(root, output, flags);
    return 0;
  }

  // The shared pool runs the audio-side work of every instance in the process; stopping its
  // workers to resize it could stall them, so packing brings its own.
  YThreadPool pool;
  pool.SetThreadCount(-1);
  YCriticalSection lock;
  std::vector<PackFileTask*> pending;
  int64_t pendingBytes = 0;
  YString failures;
  int32_t failureCount = 0;
  auto runBatch = [&]() {
    if (pending.empty()) return;
    ++batches;
    for (PackFileTask* task : pending) pool.Submit(task, YThreadPool::kFollowUpPriority, false);
    for (PackFileTask* task : pending) task->WaitUntilIdle(false);
    for (PackFileTask* task : pending) {
      if (!task->done && task->failure.IsEmpty()) task->failure = YString("The file was not packed.");
      if (!task->failure.IsEmpty()) {
        ++failureCount;
        failures.Append(YString("\n"));
        failures.Append(ElementPath(*task->element));
        failures.Append(YString(": "));
        failures.Append(task->failure);
      }
      delete task;
    }
    pending.clear();
    pendingBytes = 0;
  };
  try {
    for (YXmlItem* item = &root; item != nullptr; item = NextInWalk(item, &root)) {
      std::unique_ptr<YStream> source(opener.OpenSource(base, *item));
      if (!source) continue;
      int64_t size = -1;
      try {
        size = source->GetSize();
      } catch (const YException&) {
      }
      if (size > kDirectPackSize || size < 0) {
        // Too large to hold in memory (or of unknown size): straight into the output, with no
        // task writing meanwhile.
        runBatch();
        try {
          const int64_t position = output.GetPosition();
          const int64_t packedSize = PackStream(*source, output, flags);
          item->SetAttribute("filestart", Int64(position - dataStart));
          item->SetAttribute("filesize", Int64(packedSize));
        } catch (const YException& e) {
          ++failureCount;
          failures.Append(YString("\n"));
          failures.Append(ElementPath(*item));
          failures.Append(YString(": "));
          failures.Append(e.message);
        }
        continue;
      }
      pending.push_back(
          new PackFileTask(item, source.get(), flags, &output, &lock, dataStart));
      source.release();
      pendingBytes += size;
      if (static_cast<int32_t>(pending.size()) >= kBatchTasks || pendingBytes >= kBatchBytes) {
        runBatch();
      }
    }
    runBatch();
  } catch (...) {
    runBatch();
    throw;
  }
  if (failureCount > 0) {
    YString message = YFormatter("Could not pack {0} file(s):").ArgInt(failureCount).GetText();
    message.Append(failures);
    ThrowYException(message);
  }
  Write(root, output, flags);
  return batches;
}

void YLargeResourceLibrary::Write(const YXmlItem& root, YStream& output, int32_t flags) {
  YMemoryStream definition;
  YXmlItem::WriteBinary(root, definition, true);
  const int64_t a = output.GetPosition();
  if ((flags & kCompressDefinition) != 0) {
    YMemoryStream in;
    in.Attach(definition.GetData(), definition.GetSize());
    PackStream(in, output, (flags | kCompressFiles) & (kCompressFiles | kBzip2 | kScrambled));
  } else {
    output.Write(definition.GetData(), definition.GetSize());
  }
  const int64_t b = output.GetPosition();
  YMD5Stream md5;
  md5.Write(definition.GetData(), definition.GetSize());
  md5.Finalize();
  md5.CopyDigest(output);
  uint8_t tail[12];
  const uint64_t size = static_cast<uint64_t>(b - a);
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<uint8_t>(size >> (8 * i));
  for (int i = 0; i < 4; ++i) tail[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(flags) >> (8 * i));
  output.Write(tail, 12);
}

// ---- building the definition ----

void YLargeResourceLibrary::AddFile(const YString& path, YXmlItem& parent) {
  YXmlItem* item = parent.AppendSubItem(YFile::IsDirectory(path) ? YString("dir") : YString("file"));
  YVariant text;
  text.SetText(path);
  item->SetAttribute("path", text);
}

void YLargeResourceLibrary::AddFiles(const YStringArray& paths, YXmlItem& parent) {
  for (int32_t i = 0; i < paths.GetCount(); ++i) AddFile(paths[i], parent);
}

YFileStream* YLargeResourceLibrary::OpenSourceFile(const YString& base, const YXmlItem& element) {
  if (element.parent == nullptr || !IsNamed(element, "file")) return nullptr;
  const YString relative = element.HasAttribute("srcpath")
                               ? element.GetAttribute().ToString()
                               : element.GetRequiredAttribute("path").ToString();
  return new YFileStream(YFile::CombinePath(base, relative), YFileStream::kOpenRead);
}

// ---- reading ----

YLargeResourceLibrary::~YLargeResourceLibrary() { mapped.Close(); }

void YLargeResourceLibrary::Open(const YString& path) {
  // Opening closes the old view first, so nothing may point into it even when opening fails.
  source = nullptr;
  view = nullptr;
  viewSize = 0;
  mapped.Open(path);
  Read(mapped);
}

void YLargeResourceLibrary::Read(YStream& stream) {
  source = nullptr;
  view = nullptr;
  viewSize = 0;
  flags = 0;
  const int64_t total = stream.GetSize();
  if (total < kTrailerSize) ThrowStreamReadError();
  stream.Seek(total - kTrailerSize, 0);
  uint8_t digest[16];
  uint8_t tail[12];
  ReadExactly(stream, digest, 16);
  ReadExactly(stream, tail, 12);
  uint64_t size = 0;
  for (int i = 0; i < 8; ++i) size |= static_cast<uint64_t>(tail[i]) << (8 * i);
  uint32_t storedFlags = 0;
  for (int i = 0; i < 4; ++i) storedFlags |= static_cast<uint32_t>(tail[8 + i]) << (8 * i);
  if (size > static_cast<uint64_t>(kMaxDefinitionSize)) {
    throw YException(
        YString(),
        YFormatter("Invalid large resource library format (incorrect definition size {0}).")
            .ArgUnsigned(size),
        kErrorGeneral);
  }
  const int64_t definitionSize = static_cast<int64_t>(size);
  if (definitionSize > total - kTrailerSize) {
    ThrowFormat("Invalid large resource library format (definition lies before the file's start).");
  }
  const int32_t libraryFlags = static_cast<int32_t>(storedFlags);
  stream.Seek(total - kTrailerSize - definitionSize, 0);
  YMemoryStream stored;
  if (definitionSize > 0) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[definitionSize]);
    ReadExactly(stream, bytes.get(), definitionSize);
    stored.Write(bytes.get(), definitionSize);
  }
  stored.Seek(0, 0);
  YMemoryStream unpacked;
  YMemoryStream* definition = &stored;
  if ((libraryFlags & kCompressDefinition) != 0) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[kBlockSize]);
    auto unpack = [&](YStream& from) {
      for (int64_t n; (n = from.Read(block.get(), kBlockSize)) > 0;) {
        if (unpacked.GetSize() + n > kMaxUnpackedDefinition) ThrowFormat("Packed data is too large.");
        unpacked.Write(block.get(), n);
      }
    };
    if ((libraryFlags & kBzip2) != 0) {
      std::unique_ptr<YBzip2Stream> bzip2(new YBzip2Stream);
      bzip2->Open(&stored, false, 0);
      unpack(*bzip2);
    } else {
      std::unique_ptr<YZlibStream> zlib(new YZlibStream);
      zlib->Open(&stored, false, 0);
      zlib->SetScrambled((libraryFlags & kScrambled) != 0);
      unpack(*zlib);
    }
    unpacked.Seek(0, 0);
    definition = &unpacked;
  }
  YMD5Stream md5;
  md5.Write(definition->GetData(), definition->GetSize());
  md5.Finalize();
  YMemoryStream computed;
  md5.CopyDigest(computed);
  if (computed.GetSize() != 16 || std::memcmp(computed.GetData(), digest, 16) != 0) {
    ThrowFormat("Resource library file is corrupt.");
  }
  Clear();
  YXmlItem::Load(*this, *definition);
  flags = libraryFlags;
  source = &stream;
  if (&stream == &mapped) {
    view = mapped.GetView();
    viewSize = mapped.GetSize();
  }
}

YResourceFileStream* YLargeResourceLibrary::OpenFile(const YXmlItem& element) {
  const int64_t start = element.GetRequiredAttribute("filestart").ToInt64();
  const int64_t size = element.GetRequiredAttribute("filesize").ToInt64();
  const int32_t kind = (flags & kCompressFiles) == 0 ? 0 : (flags & kBzip2) != 0 ? 2 : 1;
  std::unique_ptr<YResourceFileStream> file(new YResourceFileStream);
  file->Open(view, source, start, size, view != nullptr ? viewSize : INT64_MAX, kind,
             (flags & kScrambled) != 0);
  return file.release();
}
