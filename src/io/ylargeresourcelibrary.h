#pragma once
// Large resource libraries: the packed bytes of many files, then a definition tree that says
// where each file's bytes lie, then a 28-byte trailer (MD5 digest of the definition, int64
// stored definition size, int32 flags). A library is read through a mapped view, so a packed
// file is read in place.
#include <cstdint>

#include "core/yarray.h"
#include "core/ylock.h"
#include "core/ystring.h"
#include "core/ythreadpool.h"
#include "io/ycompressedstream.h"
#include "io/yfilestream.h"
#include "io/ymappedfilestream.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"

// Reads one packed file: what the caller reads is the size-limited stream, which yields the
// file's bytes as they were packed.
class YResourceFileStream : public YStream {
 public:
  YResourceFileStream() = default;
  // Closes the decompressors and lets go of the view of the bytes.
  ~YResourceFileStream() override;
  YResourceFileStream(const YResourceFileStream&) = delete;
  YResourceFileStream& operator=(const YResourceFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override { return sizeStream.Read(buffer, count); }
  int64_t GetPosition() override { return sizeStream.GetPosition(); }
  int64_t GetSize() override { return sizeStream.GetSize(); }
  bool IsEnd() override { return sizeStream.IsEnd(); }
  bool IsValid() override { return sizeStream.IsValid(); }

  // Points the stream at one packed file. With a view the bytes from start to limit are
  // read in place (a start outside 0 ... limit throws); without one the source is sought to
  // start. Kind 0: stored as they are, 1: zlib (descrambled when scrambled), 2: bzip2.
  void Open(const uint8_t* view, YStream* source, int64_t start, int64_t size, int64_t limit,
            int32_t kind, bool scrambled);

  YMemoryStream memory;
  YBzip2Stream bzip2;
  YZlibStream zlib;
  YSizeStream sizeStream;

 private:
  void CloseAll() noexcept;
};

// Gives the stream to pack for an element, owned by the caller, or null for an element with
// no bytes to pack.
class YPackSourceOpener {
 public:
  virtual ~YPackSourceOpener() = default;
  virtual YStream* OpenSource(const YString& base, YXmlItem& element) = 0;
};

class YLargeResourceLibrary : public YXmlItem {
 public:
  static constexpr int32_t kCompressFiles = 1;
  static constexpr int32_t kCompressDefinition = 2;
  static constexpr int32_t kBzip2 = 4;
  static constexpr int32_t kSequential = 8;
  static constexpr int32_t kScrambled = 16;

  static constexpr int64_t kTrailerSize = 28;
  static constexpr int64_t kMaxDefinitionSize = 0x200000;
  static constexpr int64_t kBlockSize = 65536;
  // Tasks submitted together, at most.
  static constexpr int32_t kBatchTasks = 65;
  // The packed bytes of one batch stay in memory until they are written, so a batch also
  // ends once its sources add up to this many bytes; a source larger than kDirectPackSize is
  // packed straight into the output between batches instead.
  static constexpr int64_t kBatchBytes = int64_t{64} << 20;
  static constexpr int64_t kDirectPackSize = int64_t{16} << 20;
  // A compressed definition never unpacks to more than this.
  static constexpr int64_t kMaxUnpackedDefinition = int64_t{256} << 20;

  YLargeResourceLibrary() noexcept = default;
  YLargeResourceLibrary(const YLargeResourceLibrary&) = delete;
  YLargeResourceLibrary& operator=(const YLargeResourceLibrary&) = delete;
  ~YLargeResourceLibrary();

  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }

  // Maps the file read-only and reads the library from the view.
  void Open(const YString& path);
  // Reads the trailer and the definition of a library held in a seekable stream, which must
  // stay open while files are read from it.
  void Read(YStream& stream);
  // A new stream over the packed file of the element, owned by the caller and destroyed
  // before the library.
  YResourceFileStream* OpenFile(const YXmlItem& element);

  static void AddFile(const YString& path, YXmlItem& parent);
  static void AddFiles(const YStringArray& paths, YXmlItem& parent);
  // The standard opener: base joined with "srcpath" (or "path") of a "file" element.
  static YFileStream* OpenSourceFile(const YString& base, const YXmlItem& element);

  // Packs the bytes of every element for which the opener gives a stream, records
  // "filestart" and "filesize" on the elements and writes the definition and the trailer.
  // Parallel packing runs on threads of its own, never on the shared worker pool. A file
  // that fails to pack does not stop the others; once all are done the call throws
  // "Could not pack {0} file(s):" followed by a line per file (path and error), and writes no
  // definition. Returns the number of batches handed to the threads (0 when sequential).
  static int32_t PackFiles(const YString& base, YXmlItem& root, YStream& output,
                           YPackSourceOpener& opener, int32_t flags);
  // Appends the definition and the trailer.
  static void Write(const YXmlItem& root, YStream& output, int32_t flags);

  // Packs the source into out as the flags say; returns the number of source bytes.
  static int64_t PackStream(YStream& source, YStream& out, int32_t flags);

  class PackFileTask : public YThreadPoolTask {
   public:
    PackFileTask(YXmlItem* newElement, YStream* newSource, int32_t newFlags, YStream* newOutput,
                 YCriticalSection* newLock, int64_t newDataStart)
        : element(newElement),
          source(newSource),
          flags(newFlags),
          output(newOutput),
          lock(newLock),
          dataStart(newDataStart) {}
    ~PackFileTask() override;
    void Run(YThreadPool* pool, YThreadPoolWorker* worker) override;
    bool IsReady() override { return true; }
    // The task's address as 16 uppercase hexadecimal digits.
    YString GetIdentity() const;

    YXmlItem* element;
    YStream* source;  // owned
    YMemoryStream packed;
    int32_t flags;
    YStream* output;
    YCriticalSection* lock;
    int64_t dataStart;
    // Empty when the run succeeded.
    YString failure;
    bool done = false;
  };

  YMappedFileStream mapped;
  YStream* source = nullptr;
  const uint8_t* view = nullptr;
  int64_t viewSize = 0;
  int32_t flags = 0;
};
