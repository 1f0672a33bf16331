#include "hall/PostgresDatabase.h"

#include <pqxx/pqxx>

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "hall/Pool.h"
#include "hall/Storage.h"
#include "hall/Tokens.h"

namespace {

// Connections a process holds at most.
const size_t kConnections = 4;
// Type numbers of the columns the hall reads (pg_type's oid).
const pqxx::oid kBigInt = 20, kSmallInt = 21, kInteger = 23, kByteA = 17;

using Connections = Pool<pqxx::connection>;

// libpq's messages run over several lines; the log and a refused start take
// the first.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// A statement may take this long; a server that stops answering (stopped,
// or its machine gone without a word) would otherwise hold the request's
// thread for ever.
const std::chrono::seconds kMostStatementTime(5);
const char kConnectTimeoutSeconds[] = "5";

// Shuts the socket of every connection whose statement passed its deadline,
// so that libpq gives up at once and the connection is dropped: the server
// itself cannot be asked to cancel when it does not answer.
class Deadlines {
public:
    Deadlines() : watcher([this] { Watch(); }) {}
    ~Deadlines()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        watcher.join();
    }

    uint64_t Start(int socket)
    {
        std::lock_guard<std::mutex> lock(mutex);
        running[++last] = {socket, Clock::now() + kMostStatementTime};
        return last;
    }
    // False when the statement's connection was cut for its deadline.
    bool End(uint64_t statement)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return running.erase(statement) == 1;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Running {
        int socket;
        Clock::time_point deadline;
    };

    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            const auto now = Clock::now();
            for (auto it = running.begin(); it != running.end();) {
                if (it->second.deadline > now) {
                    ++it;
                    continue;
                }
                shutdown(it->second.socket, SHUT_RDWR);
                it = running.erase(it);
            }
            wake.wait_for(lock, kLook, [this] { return stopping; });
        }
    }

    static constexpr std::chrono::milliseconds kLook{100};
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    uint64_t last = 0;
    std::map<uint64_t, Running> running;
    std::thread watcher;
};

struct Server {
    explicit Server(const std::string& url)
        : connections([url] { return Connect(url); }, kConnections)
    {
    }
    // A new connection, its statements held to their deadline by the server too.
    static std::unique_ptr<pqxx::connection> Connect(const std::string& url)
    {
        auto connection = std::make_unique<pqxx::connection>(url);
        pqxx::nontransaction(*connection)
            .exec("SET statement_timeout = " +
                  std::to_string(std::chrono::milliseconds(kMostStatementTime).count()));
        return connection;
    }
    Connections connections;
    Deadlines deadlines;
};

// Runs the work on a pooled connection within its deadline. A lost, refused
// or stalled connection is StorageDown, and the connection is dropped for a
// new one next time; the work's own faults pass through.
template <class Work> auto OnConnection(Server& database, Work work)
{
    try {
        auto lease = database.connections.Take();
        const uint64_t statement = database.deadlines.Start(lease->sock());
        try {
            auto result = work(*lease);
            if (!database.deadlines.End(statement))
                lease.Drop(); // cut just as it finished
            return result;
        } catch (const pqxx::broken_connection&) {
            database.deadlines.End(statement);
            lease.Drop();
            throw;
        } catch (const pqxx::in_doubt_error&) {
            database.deadlines.End(statement);
            lease.Drop();
            throw;
        } catch (...) {
            database.deadlines.End(statement);
            throw;
        }
    } catch (const pqxx::disk_full& full) {
        throw StorageDown{kDiskFull, full.what()};
    } catch (const pqxx::broken_connection& lost) {
        throw StorageDown{kDatabaseOutOfReach, lost.what()};
    } catch (const pqxx::in_doubt_error& lost) {
        throw StorageDown{kDatabaseOutOfReach, std::string("lost during a write: ") + lost.what()};
    } catch (const pqxx::sql_error& refused) {
        throw StorageDown{kDatabaseOutOfReach, refused.what()};
    }
}

// The parameters as libpq takes them in text: numbers in decimal, bytes in
// bytea's hex form, NULL as no value.
struct TextParameters {
    explicit TextParameters(const SqlParameters& parameters)
    {
        for (const SqlValue& value : parameters) {
            switch (value.kind) {
            case SqlValue::kInt:
                texts.push_back(std::to_string(value.number));
                break;
            case SqlValue::kBytes:
                texts.push_back("\\x" + Hex(value.text));
                break;
            default:
                texts.push_back(value.text);
            }
        }
        for (size_t i = 0; i < parameters.size(); ++i)
            pointers.push_back(parameters[i].kind == SqlValue::kNull ? nullptr : texts[i].c_str());
    }
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
};

SqlValue Column(const pqxx::result& result, const pqxx::field& field, int column)
{
    if (field.is_null())
        return SqlValue();
    const pqxx::oid type = result.column_type(column);
    if (type == kBigInt || type == kInteger || type == kSmallInt)
        return SqlInt(field.as<int64_t>());
    if (type == kByteA)
        return SqlBytes(pqxx::binarystring(field).str());
    return SqlText(field.as<std::string>());
}

template <class Transaction> SqlSession SessionOn(Transaction& transaction)
{
    return {[&transaction](const std::string& sql, const SqlParameters& parameters) {
        const TextParameters texts(parameters);
        const pqxx::result result =
            transaction.exec_params(sql, pqxx::prepare::make_dynamic_params(texts.pointers));
        std::vector<SqlRow> rows;
        for (const pqxx::row& row : result) {
            SqlRow values;
            for (int column = 0; column < static_cast<int>(row.size()); ++column)
                values.push_back(Column(result, row[column], column));
            rows.push_back(std::move(values));
        }
        return rows;
    }};
}

} // namespace

std::string OpenPostgresDatabase(const std::string& url, Database* database)
{
    try {
        // libpq's own default, when the address does not set one: a server that
        // does not answer is given up on in that time.
        setenv("PGCONNECT_TIMEOUT", kConnectTimeoutSeconds, 0);
        auto server = std::make_shared<Server>(url);
        database->dialect = kPostgresDialect;
        database->write = [server](const std::function<void(SqlSession&)>& work) {
            OnConnection(*server, [&](pqxx::connection& connection) {
                pqxx::work transaction(connection);
                SqlSession session = SessionOn(transaction);
                work(session);
                transaction.commit();
                return 0;
            });
        };
        database->read = [server](const std::function<void(SqlSession&)>& work) {
            OnConnection(*server, [&](pqxx::connection& connection) {
                pqxx::nontransaction transaction(connection);
                SqlSession session = SessionOn(transaction);
                work(session);
                return 0;
            });
        };
        database->ping = [server] {
            OnConnection(*server, [](pqxx::connection& connection) {
                pqxx::nontransaction(connection).exec("SELECT 1");
                return 0;
            });
        };
        // The first connection, opened now: a database out of reach stops the start.
        database->ping();
        return "";
    } catch (const StorageDown& down) {
        return "cannot use the database: " + FirstLine(down.why);
    } catch (const std::exception& fault) {
        return std::string("cannot use the database: ") + FirstLine(fault.what());
    }
}
