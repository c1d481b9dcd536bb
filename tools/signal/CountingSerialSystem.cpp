#include "tools/signal/CountingSerialSystem.h"

namespace railvox::signal {

// Passes everything on; counts what the writes hand over and what they took.
class CountingSerialSystem::Device final : public SerialDevice {
public:
    Device(std::unique_ptr<SerialDevice> inner, CountingSerialSystem& counts)
        : inner_(std::move(inner)), counts_(counts)
    {
    }

    int SetTimeouts(const CommTimeouts& timeouts) override { return inner_->SetTimeouts(timeouts); }
    int SetEventMask(std::uint32_t mask) override { return inner_->SetEventMask(mask); }
    int GetLineSettings(LineSettings& settings) override { return inner_->GetLineSettings(settings); }
    int SetLineSettings(const LineSettings& settings) override { return inner_->SetLineSettings(settings); }
    int SetupBuffers(int inputSize, int outputSize) override { return inner_->SetupBuffers(inputSize, outputSize); }
    int Purge(std::uint32_t flags) override { return inner_->Purge(flags); }
    int Control(ModemControl control) override { return inner_->Control(control); }
    int ClearError(std::uint32_t& errors, QueueStatus& status) override { return inner_->ClearError(errors, status); }
    int StartEventWait(std::uint32_t& events, Signal& done) override { return inner_->StartEventWait(events, done); }
    int EventWaitResult(std::uint32_t& events) override { return inner_->EventWaitResult(events); }

    // The bytes taken at once count now, the rest when the write completes
    // (its result counts every byte of the write).
    int StartWrite(std::span<const std::uint8_t> bytes, std::size_t& written, Signal& done) override
    {
        const int result = inner_->StartWrite(bytes, written, done);
        counts_.handed_ += bytes.size();
        counts_.taken_ += written;
        takenAtStart_ = written;
        return result;
    }
    int WriteResult(std::size_t& written) override
    {
        const int result = inner_->WriteResult(written);
        if (written > takenAtStart_)
            counts_.taken_ += written - takenAtStart_;
        takenAtStart_ = written;
        return result;
    }
    int StartRead(std::span<std::uint8_t> buffer, std::size_t& read, Signal& done) override
    {
        return inner_->StartRead(buffer, read, done);
    }
    int ReadResult(std::size_t& read) override { return inner_->ReadResult(read); }
    std::vector<std::string> TakeNotices() override { return inner_->TakeNotices(); }

private:
    std::unique_ptr<SerialDevice> inner_;
    CountingSerialSystem& counts_;
    std::size_t takenAtStart_ = 0; // of the write under way; used on the writing thread only
};

std::unique_ptr<SerialDevice> CountingSerialSystem::Open(const std::string& path, int& error)
{
    std::unique_ptr<SerialDevice> device = inner_.Open(path, error);
    if (!device)
        return nullptr;
    return std::make_unique<Device>(std::move(device), *this);
}

} // namespace railvox::signal
