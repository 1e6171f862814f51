// A session manager just big enough to end a session: it speaks XSMP to one
// client and is driven by lines on stdin.
//   save      a checkpoint: SaveYourself, no shutdown
//   shutdown  SaveYourself for a shutdown, then Die once the client is done
//   cancel    SaveYourself for a shutdown, then ShutdownCancelled once it is done
//   die       Die at once
// It prints "listening <SESSION_MANAGER value>" first, then "registered",
// "save-done" and "closed" as the client goes along.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Null until a client registers and again once its session ends; commands read in between are
// dropped.
SmsConn client = nullptr;
enum class AfterSave { nothing, die, cancel };
// What the next finished save is answered with.
AfterSave afterSave = AfterSave::nothing;
std::vector<IceConn> connections;

void say(const char* line)
{
    // Stdout to a pipe is buffered in blocks, so without the flush a waiting test would not see
    // the line.
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// A client that goes away is noticed by IceProcessMessages; the default
// handler would end the stub instead.
void ignoreIoError(IceConn) {}

Bool anyHost(char*)
{
    return True;
}

// The callback owns previousId and frees it unread: a returning client gets a new id like any
// other. Returning 0 instead would tell the client that its previous id is not valid.
Status registerClient(SmsConn connection, SmPointer, char* previousId)
{
    std::free(previousId);
    char* id = SmsGenerateClientID(connection);
    SmsRegisterClientReply(connection, id);
    std::free(id);
    client = connection;
    say("registered");
    return 1;
}

// Permission to interact is given at once, with no queue among clients.
void interactRequest(SmsConn connection, SmPointer, int)
{
    SmsInteract(connection);
}

void interactDone(SmsConn, SmPointer, Bool) {}

// A client's own request for a save is ignored; saves start only from stdin commands.
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void saveYourselfPhase2Request(SmsConn connection, SmPointer)
{
    SmsSaveYourselfPhase2(connection);
}

// The success flag only picks the word printed; the follow-up is sent either way. It is then
// reset, so after "shutdown" has led to Die, a later "save" ends with just "save-done".
void saveYourselfDone(SmsConn connection, SmPointer, Bool success)
{
    say(success ? "save-done" : "save-failed");
    if (afterSave == AfterSave::die)
        SmsDie(connection);
    else if (afterSave == AfterSave::cancel)
        SmsShutdownCancelled(connection);
    afterSave = AfterSave::nothing;
}

// This frees the session connection only; the ICE connection beneath it stays in the list for main
// to close. Clearing client keeps main from printing "closed" a second time.
void closeConnection(SmsConn connection, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    SmsCleanUp(connection);
    client = nullptr;
    say("closed");
}

// The callback owns both the array and each property. Nothing is stored, which is why
// getProperties returns an empty list.
void setProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn connection, SmPointer)
{
    SmsReturnProperties(connection, 0, nullptr);
}

// SMlib takes only the callbacks whose bit is in the mask, so a new callback needs both its
// assignment and its bit. The memset leaves the client data pointers null.
Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

void command(const std::string& line)
{
    if (client == nullptr)
        return;
    if (line == "save") {
        SmsSaveYourself(client, SmSaveLocal, False, SmInteractStyleNone, False);
    } else if (line == "shutdown" || line == "cancel") {
        // Set before the request goes out, since saveYourselfDone reads it when the client
        // answers.
        afterSave = line == "shutdown" ? AfterSave::die : AfterSave::cancel;
        SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
    } else if (line == "die") {
        SmsDie(client);
    }
    IceFlush(SmsGetIceConnection(client));
}

} // namespace

int main()
{
    char error[256] = {};
    IceSetIOErrorHandler(ignoreIoError);
    if (!SmsInitialize("kelvo-tests", "1", newClient, nullptr, anyHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // The procedure given to SmsInitialize covers the XSMP setup; this one covers the ICE
    // connection setup that comes before it.
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listeners[i], anyHost);
    char* ids = IceComposeNetworkIdList(count, listeners);
    std::printf("listening %s\n", ids);
    std::fflush(stdout);
    std::free(ids);

    std::string input;
    for (;;) {
        // Rebuilt each round because connections come and go. Stdin is entry 0, the listeners
        // follow from 1, then the connections: with two listeners, the first connection is entry
        // 3.
        std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < count; ++i)
            watched.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        for (IceConn connection : connections)
            watched.push_back({IceConnectionNumber(connection), POLLIN, 0});
        // After a failed poll, such as one interrupted by a signal, revents says nothing, so the
        // round starts over.
        if (::poll(watched.data(), watched.size(), -1) < 0)
            continue;

        // Any event counts, including a hang-up: the read then returns 0 and the stub exits when
        // its driver closes the pipe.
        if (watched[0].revents != 0) {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                return 0;
            input.append(buffer, static_cast<std::size_t>(got));
            // A read may hold several lines or part of one. From "save\nshut", "save" is run, five
            // characters are erased and "shut" waits for the rest.
            for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
                command(input.substr(0, end));
                input.erase(0, end + 1);
            }
        }
        for (int i = 0; i < count; ++i) {
            if (watched[1 + static_cast<std::size_t>(i)].revents == 0)
                continue;
            IceAcceptStatus status;
            if (IceConn connection = IceAcceptConnection(listeners[i], &status))
                connections.push_back(connection);
        }
        // Collected first and removed afterwards, as erasing inside the loop would shift the
        // entries still to be visited.
        std::vector<IceConn> ended;
        for (std::size_t k = 0; k < connections.size(); ++k) {
            if (watched[1 + static_cast<std::size_t>(count) + k].revents == 0)
                continue;
            if (IceProcessMessages(connections[k], nullptr, nullptr) == IceProcessMessagesIOError)
                ended.push_back(connections[k]);
        }
        for (IceConn connection : ended) {
            // Reached when the client drops the connection without closing its session, so the
            // driver still gets its "closed". The session is cleaned up before the ICE connection
            // it refers to is closed.
            if (client != nullptr && SmsGetIceConnection(client) == connection) {
                SmsCleanUp(client);
                client = nullptr;
                say("closed");
            }
            // With negotiation off, IceCloseConnection closes at once instead of first asking a
            // peer that is gone.
            IceSetShutdownNegotiation(connection, False);
            IceCloseConnection(connection);
            connections.erase(std::find(connections.begin(), connections.end(), connection));
        }
    }
}
