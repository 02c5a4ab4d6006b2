#pragma once
#include "platform/tcp_client.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The answer is complete once a "]" follows the first "[": both readers stop
// there rather than wait for more from a server that has said all it will.
inline bool bracketsClosed(std::string_view text)
{
    const size_t open = text.find('[');
    return open != std::string_view::npos && text.find(']', open + 1) != std::string_view::npos;
}

// A peer that answers with the fuzz input: the bytes come in pieces whose
// sizes the input chooses, a receive may find nothing in time or find the
// connection reset, and the peer closes when its bytes run out. Everything
// sent to it is kept.
class FuzzedConnection final : public platform::TcpConnection {
public:
    // The input's first byte, modulo 16, is the number of piece sizes that
    // follow; a piece size of 255 is a receive that times out, 254 a reset,
    // 0 a peer that closes, any other n gives n * 17 bytes (up to beyond a
    // whole receive buffer). The rest of the input is what the peer sends;
    // after the last piece size every receive takes as much as fits. A reset
    // or a close is for good.
    FuzzedConnection(const uint8_t* data, size_t size)
    {
        size_t plan = size > 0 ? data[0] % 16 : 0;
        size_t at = size > 0 ? 1 : 0;
        for (; plan > 0 && at < size; --plan, ++at)
            pieces_.push_back(data[at]);
        stream_.assign(reinterpret_cast<const char*>(data + at), size - at);
    }

    bool send(const char* data, size_t size, platform::Deadline) override
    {
        sent.emplace_back(data, size);
        answers.emplace_back();
        return !ended_.has_value();
    }

    // A receive whose deadline has passed only takes what is there; one
    // that may wait is reading an answer.
    long receive(char* buffer, size_t capacity, platform::Deadline deadline) override
    {
        const bool waits = deadline > std::chrono::steady_clock::now();
        if (answers.empty())
            answers.emplace_back();
        if (waits && bracketsClosed(answers.back()))
            ++receivesAfterComplete;
        if (ended_)
            return *ended_;
        if (position_ == stream_.size()) {
            ended_ = platform::receivePeerClosed;
            return *ended_;
        }
        size_t take = capacity;
        if (next_ < pieces_.size()) {
            const uint8_t piece = pieces_[next_++];
            if (piece == 255)
                return platform::receiveTimedOut;
            if (piece == 254 || piece == 0) {
                ended_ = piece == 0 ? platform::receivePeerClosed : platform::receiveBroken;
                return *ended_;
            }
            take = std::min(take, size_t(piece) * 17);
        }
        take = std::min(take, stream_.size() - position_);
        std::memcpy(buffer, stream_.data() + position_, take);
        (waits ? answers.back() : discarded).append(stream_, position_, take);
        position_ += take;
        return long(take);
    }

    // What was sent, one entry per send, and what the peer handed out after
    // each send (before the first send in the first entry).
    std::vector<std::string> sent;
    std::vector<std::string> answers;
    // What was taken without waiting, between answers.
    std::string discarded;
    // Receives asked for although the answer so far was already complete: a
    // reader that does so waits on a server that has nothing more to say.
    size_t receivesAfterComplete = 0;

private:
    std::vector<uint8_t> pieces_;
    std::string stream_;
    size_t position_ = 0;
    size_t next_ = 0;
    // Once closed or reset: what every receive returns.
    std::optional<long> ended_;
};

// Hands out one FuzzedConnection (again on every connect: a peer that has
// closed stays closed), and keeps watching it after the caller has let it go.
class FuzzedNetwork final : public platform::TcpClient {
public:
    FuzzedNetwork(const uint8_t* data, size_t size) : connection_(std::make_shared<FuzzedConnection>(data, size)) {}

    std::unique_ptr<platform::TcpConnection> connect(const std::string&, uint16_t, platform::TcpFailure& failure) override
    {
        failure = platform::TcpFailure::None;
        ++connects;
        return std::make_unique<Handle>(connection_);
    }

    const FuzzedConnection& connection() const { return *connection_; }
    int connects = 0;

private:
    class Handle final : public platform::TcpConnection {
    public:
        explicit Handle(std::shared_ptr<FuzzedConnection> connection) : connection_(std::move(connection)) {}
        bool send(const char* data, size_t size, platform::Deadline deadline) override
        {
            return connection_->send(data, size, deadline);
        }
        long receive(char* buffer, size_t capacity, platform::Deadline deadline) override
        {
            return connection_->receive(buffer, capacity, deadline);
        }

    private:
        std::shared_ptr<FuzzedConnection> connection_;
    };
    std::shared_ptr<FuzzedConnection> connection_;
};

