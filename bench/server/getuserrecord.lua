-- wrk script: the record-list request of a signed-in user, as the app posts it.
-- The form body comes from the environment variable PELUMO_BODY (run.sh builds it).
wrk.method = "POST"
wrk.body = os.getenv("PELUMO_BODY")
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"

local bad = 0

function response(status, headers, body)
  if status ~= 200 or not string.find(body, '"status":200', 1, true) then
    bad = bad + 1
  end
end

function done(summary, latency, requests)
  io.write(string.format("requests: %d, bad answers: %d\n", summary.requests, bad))
  io.write(string.format("p50 %.2f ms, p99 %.2f ms, p99.9 %.2f ms\n",
    latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    latency:percentile(99.9) / 1000))
end
