// A session manager of the X session-management protocol, for the end-to-end tests only: it plays the
// desktop that the user logs out of. It listens on this machine's local transport only and prints
//     SESSION_MANAGER=<network ids>
// on standard output; a program started with that variable registers with it. Each line read from
// standard input is a command:
//     logout   every registered client is asked to save itself for a shutdown (interaction allowed, as a
//              desktop's logout asks), and each one that reports its save done is told to die
//     save     the same request, but the clients are left waiting once their save is done
//     die      every client whose save is done is told to die (the end of a logout begun by "save")
//     quit     the session manager ends (as it does at the end of its input or on SIGTERM)
// What the clients do is logged on standard output, a line each: "registered", "interact request",
// "interact done", "save done", "die sent", "shutdown cancelled", "closed".
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<SmsConn> clients;
std::vector<SmsConn> saved;
std::vector<IceConn> connections;
bool dieWhenSaved = false;
volatile std::sig_atomic_t terminated = 0;

// SIGTERM ends the session manager as "quit" does: its listening socket goes with it.
extern "C" void onTerminate(int)
{
    terminated = 1;
}

void logLine(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Only a client on this machine's local transport is let in: the test's own program, nobody else.
Bool localOnly(char *hostName)
{
    return hostName && std::strncmp(hostName, "local/", 6) == 0 ? True : False;
}

Status registerClient(SmsConn client, SmPointer, char *previousId)
{
    std::free(previousId);
    char *id = SmsGenerateClientID(client);
    if (!id)
        return 0;
    SmsRegisterClientReply(client, id);
    std::free(id);
    clients.push_back(client);
    logLine("registered");
    return 1;
}

void interactRequest(SmsConn client, SmPointer, int)
{
    logLine("interact request");
    SmsInteract(client);
}

void interactDone(SmsConn client, SmPointer, Bool cancelShutdown)
{
    logLine("interact done");
    if (cancelShutdown) {
        logLine("shutdown cancelled");
        SmsShutdownCancelled(client);
    }
}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool)
{}

void saveYourselfPhase2Request(SmsConn client, SmPointer)
{
    SmsSaveYourselfPhase2(client);
}

void saveYourselfDone(SmsConn client, SmPointer, Bool success)
{
    logLine(success ? "save done" : "save done, failed");
    if (dieWhenSaved) {
        SmsDie(client);
        logLine("die sent");
    } else {
        saved.push_back(client);
    }
}

void forget(SmsConn client)
{
    std::erase(clients, client);
    std::erase(saved, client);
}

void closeConnection(SmsConn client, SmPointer, int count, char **reasons)
{
    SmFreeReasons(count, reasons);
    forget(client);
    IceConn connection = SmsGetIceConnection(client);
    SmsCleanUp(client);
    IceSetShutdownNegotiation(connection, False);
    IceCloseConnection(connection);
    std::erase(connections, connection);
    logLine("closed");
}

void setProperties(SmsConn, SmPointer, int count, SmProp **properties)
{
    for (int k = 0; k < count; ++k)
        SmFreeProperty(properties[k]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int k = 0; k < count; ++k)
        std::free(names[k]);
    std::free(names);
}

void getProperties(SmsConn client, SmPointer)
{
    SmsReturnProperties(client, 0, nullptr);
}

Status newClient(SmsConn, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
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
    return 1;
}

// A client that goes without closing its session (it died, or exited without a word) is dropped.
void dropConnection(IceConn connection)
{
    for (SmsConn client : std::vector<SmsConn>(clients)) {
        if (SmsGetIceConnection(client) == connection) {
            forget(client);
            SmsCleanUp(client);
            logLine("closed");
        }
    }
    IceSetShutdownNegotiation(connection, False);
    IceCloseConnection(connection);
}

void ignoreIoError(IceConn)
{}

} // namespace

int main()
{
    char error[256] = {};
    IceSetIOErrorHandler(ignoreIoError);
    if (!SmsInitialize("kardimo-test", "1", newClient, nullptr, localOnly, sizeof error, error)) {
        std::fprintf(stderr, "session manager: %s\n", error);
        return 1;
    }
    int listenCount = 0;
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "session manager: %s\n", error);
        return 1;
    }
    std::string ids;
    for (int k = 0; k < listenCount; ++k) {
        IceSetHostBasedAuthProc(listeners[k], localOnly);
        char *id = IceGetListenConnectionString(listeners[k]);
        if (id && std::strncmp(id, "local/", 6) == 0)
            ids += (ids.empty() ? "" : ",") + std::string(id);
        std::free(id);
    }
    if (ids.empty()) {
        std::fprintf(stderr, "session manager: no local transport to listen on\n");
        return 1;
    }
    std::printf("SESSION_MANAGER=%s\n", ids.c_str());
    std::fflush(stdout);
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    // SIGTERM is let in only while the loop waits, so that it cannot come between the check and the wait.
    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    sigdelset(&waiting, SIGTERM);

    std::string input;
    for (;;) {
        std::vector<pollfd> watched;
        watched.push_back({STDIN_FILENO, POLLIN, 0});
        for (int k = 0; k < listenCount; ++k)
            watched.push_back({IceGetListenConnectionNumber(listeners[k]), POLLIN, 0});
        for (IceConn connection : connections)
            watched.push_back({IceConnectionNumber(connection), POLLIN, 0});
        if (terminated)
            break;
        if (ppoll(watched.data(), watched.size(), nullptr, &waiting) < 0)
            continue;

        if (watched[0].revents) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                break;
            input.append(buffer, static_cast<size_t>(got));
            bool quit = false;
            for (size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string command = input.substr(0, end);
                input.erase(0, end + 1);
                if (command == "logout" || command == "save") {
                    dieWhenSaved = command == "logout";
                    for (SmsConn client : clients)
                        SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
                    logLine(command.c_str());
                } else if (command == "die") {
                    for (SmsConn client : std::vector<SmsConn>(saved))
                        SmsDie(client);
                    saved.clear();
                    logLine("die sent");
                } else if (command == "quit") {
                    quit = true;
                }
            }
            if (quit)
                break;
        }
        for (int k = 0; k < listenCount; ++k) {
            if (!watched[1 + k].revents)
                continue;
            IceAcceptStatus status;
            if (IceConn connection = IceAcceptConnection(listeners[k], &status))
                connections.push_back(connection);
        }
        // The connections as they were polled: a callback may close one (and take it off the list).
        const std::vector<IceConn> polled = connections;
        for (size_t k = 0; k < polled.size(); ++k) {
            if (!watched[1 + listenCount + k].revents)
                continue;
            bool stillOpen = false;
            for (IceConn connection : connections)
                stillOpen = stillOpen || connection == polled[k];
            if (!stillOpen)
                continue;
            const IceProcessMessagesStatus status = IceProcessMessages(polled[k], nullptr, nullptr);
            if (status == IceProcessMessagesIOError || status == IceProcessMessagesConnectionClosed ||
                IceConnectionStatus(polled[k]) == IceConnectRejected) {
                std::erase(connections, polled[k]);
                if (status == IceProcessMessagesConnectionClosed)
                    continue; // closed and freed by the library already
                dropConnection(polled[k]);
            }
        }
    }
    IceFreeListenObjs(listenCount, listeners);
    return 0;
}
