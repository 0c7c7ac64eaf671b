// An OPC UA server on loopback for the client's tests: node-opcua with a few variables.
// Usage: node ua-server.js [PORT]; prints "READY <endpoint>" once it listens. Without a port
// (or with 0) it takes one the system hands out; should another program take that one before
// the server listens, it asks for the next.
const net = require("net");
const { OPCUAServer } = require("node-opcua-server");
const { Variant, DataType } = require("node-opcua-variant");
const { StatusCodes } = require("node-opcua-status-code");

function systemPort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on("error", reject);
    probe.listen(0, () => {
      const port = probe.address().port;
      probe.close(() => resolve(port));
    });
  });
}

async function startServer(port) {
  const server = new OPCUAServer({
    port,
    hostname: "localhost",
    resourcePath: "/UA/Quandrel",
    allowAnonymous: true,
    buildInfo: { productName: "QuandrelTestServer" },
  });
  await server.initialize();
  const space = server.engine.addressSpace;
  const ns = space.getOwnNamespace();
  const plant = ns.addObject({ organizedBy: space.rootFolder.objects, browseName: "Plant" });
  const values = { Temperature: 21.5, Label: "idle", Running: true, Count: 7 };
  const types = { Temperature: DataType.Double, Label: DataType.String, Running: DataType.Boolean, Count: DataType.Int32 };
  for (const name of Object.keys(values)) {
    ns.addVariable({
      componentOf: plant,
      minimumSamplingInterval: 0,
      browseName: name,
      nodeId: "s=" + name,
      dataType: Object.keys(DataType).find((k) => DataType[k] === types[name]),
      value: {
        get: () => new Variant({ dataType: types[name], value: values[name] }),
        set: (v) => {
          values[name] = v.value;
          console.log("WRITE " + name + "=" + v.value);
          return StatusCodes.Good;
        },
      },
    });
  }
  await server.start();
  return server;
}

(async () => {
  const asked = parseInt(process.argv[2] || "0", 10);
  let server = null;
  for (let attempt = 0; !server; ++attempt) {
    try {
      server = await startServer(asked || (await systemPort()));
    } catch (e) {
      if (asked || e.code !== "EADDRINUSE" || attempt >= 20) throw e;
    }
  }
  console.log("READY " + server.getEndpointUrl());
  process.stdin.on("end", async () => {
    await server.shutdown(0);
    process.exit(0);
  });
  process.stdin.resume();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
