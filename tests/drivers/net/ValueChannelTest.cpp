// Value channels between two devices over loopback, and against a peer that speaks the records.
#include <gtest/gtest.h>

#include <cmath>

#include "drivers/net/IO_TCP.h"
#include "NetRig.h"

using namespace net;

namespace {

// Link 0 makes a client and 1 a server. Signal 0 gives two outputs, the value and EN; signal 1
// gives seventeen, sixteen digital pins with EN at index 16. SetSignal is called before a harness
// takes the device, so the tests can index In by the final pin layout.
std::unique_ptr<TTCP> Device(uint8_t link, Word port, uint8_t channel, uint8_t signal = 0) {
  auto d = std::make_unique<TTCP>();
  d->LinkType = link;
  d->Port = port;
  d->Channel = channel;
  d->SetSignal(signal);
  return d;
}

// Builds the bytes a test peer puts on the line. In these tests kind 0 carries a value and kind 1
// asks for one.
std::string Record(long double v, uint8_t kind, uint8_t channel) {
  auto b = EncodePacket({v, kind, channel});
  return std::string((const char*)b.data(), b.size());
}

// Cuts the received bytes into whole records and ignores an incomplete one at the end, so it can
// be polled while data is still arriving: one byte short of two packets yields one record.
std::vector<ChannelPacket> Records(const std::string& bytes) {
  std::vector<ChannelPacket> r;
  for (size_t i = 0; i + kPacketSize <= bytes.size(); i += kPacketSize)
    r.push_back(DecodePacket((const uint8_t*)bytes.data() + i));
  return r;
}

}  // namespace

TEST(ValueChannels, DigitalPatternsTravelAsNumbersPlusATenth) {
  EXPECT_EQ(DigitalPatternValue(9), 9.1L);
  // The double nearest 9.1 differs slightly from 9.1L, but the tenth keeps it well clear of a
  // whole number, so the pattern is still 9.
  EXPECT_EQ(DigitalPatternOf(9.1), 9);
  EXPECT_EQ(DigitalPatternOf(65535.1), 65535);
  EXPECT_EQ(DigitalPatternOf(std::nan("")), 0);
  EXPECT_EQ(DigitalPatternOf(-1e300), DigitalPatternOf(-1e300));  // defined, whatever it is
}

TEST(ValueChannels, ADigitalClientAndServerExchangePatterns) {
  NetRun run;
  Word port = loopback::FreePort();
  DriverHarness server(Device(1, port, 5, 1));
  DriverHarness client(Device(0, port, 5, 1));
  server.Start();
  run.Started();  // listening before the client's first attempt
  Flush();
  client.Start();
  // Client: TX0 and TX3 high, EN high. Server sends 0x0100 + 0.1 back.
  client.In[0] = 5.0;
  client.In[3] = 5.0;
  client.In[16] = 5.0;
  // Bit 8 alone is 256, so the server's pattern travels as 256.1 and must come out on the client's
  // pin 8.
  server.In[8] = 5.0;
  server.In[16] = 5.0;
  // Both harnesses have to be stepped in the same loop, because each device moves its pins only in
  // its own step.
  ASSERT_TRUE(StepUntil(
      client, [&] { return server.DeviceInput(0) == 5.0L && server.DeviceInput(3) == 5.0L; },
      &server));
  // Pins 0 and 3 give 1 + 8 = 9, and the tenth makes it 9.1.
  EXPECT_EQ(server.DeviceAs<TTCP>().Server->Value(5), 9.1);
  for (int k : {1, 2, 4, 15}) EXPECT_EQ(server.DeviceInput(k), 0.0L) << k;
  ASSERT_TRUE(StepUntil(
      client, [&] { return client.DeviceInput(8) == 5.0L; }, &server));
  EXPECT_EQ(client.DeviceInput(16), 5.0L);  // CN
  EXPECT_EQ(server.DeviceInput(16), 5.0L);
}

TEST(ValueChannels, ServersOfOnePortShareTheListenerAndKeepToTheirChannels) {
  NetRun run;
  Word port = loopback::FreePort();
  DriverHarness one(Device(1, port, 1));
  DriverHarness two(Device(1, port, 2));
  one.Start();
  two.Start();
  // The second device joins the server the first one registered for this port, even before the run
  // has started.
  EXPECT_EQ(ValueServers().Count(), 1u);
  run.Started();
  auto peer = loopback::ConnectWhenUp(port);
  ASSERT_TRUE(peer);
  // Three records arrive in one piece and must be separated again. The last has kind 2, so its 7
  // must not replace the 1.5 on channel 1.
  peer->Send(Record(1.5L, 0, 1) + Record(2.5L, 0, 2) + Record(7, 2, 1));
  ASSERT_TRUE(StepUntil(
      one, [&] { return one.DeviceInput(0) == 1.5L && two.DeviceInput(0) == 2.5L; }, &two));
  EXPECT_EQ(one.DeviceInput(1), 5.0L);
}

TEST(ValueChannels, AClientSendsItsValueAndARequestAndTheServerAnswersUnchanged) {
  NetRun run;
  loopback::Server peer;
  DriverHarness client(Device(0, peer.Port(), 3));
  client.In[0] = 1.25;
  client.In[1] = 5.0;  // EN
  client.Start();
  // The count is tested first because At(0) needs a client that has already been accepted.
  ASSERT_TRUE(StepUntil(
      client, [&] { return peer.Count() > 0 && Records(peer.At(0)->Received()).size() >= 2; }));
  auto sent = Records(peer.At(0)->Received());
  EXPECT_EQ(sent[0].Value, 1.25L);
  EXPECT_EQ(sent[0].Kind, 0);
  EXPECT_EQ(sent[0].Channel, 3);
  EXPECT_EQ(sent[1].Kind, 1);
  EXPECT_EQ(sent[1].Value, 0.0L);
  // The unchanged value is not sent again.
  client.Step(20);
  Flush();
  EXPECT_EQ(Records(peer.At(0)->Received()).size(), 2u);

  // A server device answers a request even when its value did not change.
  Word port = loopback::FreePort();
  DriverHarness server(Device(1, port, 3));
  server.In[0] = 4.0;
  server.In[1] = 5.0;
  server.Start();
  run.Started();
  auto other = loopback::ConnectWhenUp(port);
  ASSERT_TRUE(other);
  ASSERT_TRUE(StepUntil(server, [&] { return server.DeviceInput(1) == 5.0L; }));
  // Lets the server send what it has to say on its own; that is then taken away, so the record
  // found afterwards is the answer to the request.
  server.Step(3);
  Flush();
  other->Take();
  other->Send(Record(0, 1, 3));
  ASSERT_TRUE(StepUntil(server, [&] { return !Records(other->Received()).empty(); }));
  EXPECT_EQ(Records(other->Received())[0].Value, 4.0L);
}

TEST(ValueChannels, WithEnableLowNothingIsSentButValuesStillArrive) {
  NetRun run;
  loopback::Server peer;
  DriverHarness client(Device(0, peer.Port(), 0));
  client.In[0] = 3.0;
  client.In[1] = 0.0;
  client.Start();
  ASSERT_TRUE(StepUntil(client, [&] { return client.DeviceInput(1) == 5.0L; }));
  ASSERT_TRUE(peer.WaitClients(1));
  peer.At(0)->Send(Record(2.0L, 0, 0) + Record(9, 2, 0));
  ASSERT_TRUE(StepUntil(client, [&] { return client.DeviceInput(0) == 2.0L; }));
  client.Step(5);
  Flush();
  // Neither the value 3.0 nor a request has gone out, although the connection is up and 2.0 came
  // in.
  EXPECT_EQ(peer.At(0)->Received(), "");
}

TEST(ValueChannels, APeerThatLeavesDropsConnectedAndTheRunGoesOn) {
  NetRun run;
  auto peer = std::make_unique<loopback::Server>();
  DriverHarness client(Device(0, peer->Port(), 0));
  client.Start();
  ASSERT_TRUE(StepUntil(client, [&] { return client.DeviceInput(1) == 5.0L; }));
  // Destroying the peer ends its listener along with the connection, so a new attempt finds
  // nobody.
  peer.reset();
  ASSERT_TRUE(StepUntil(client, [&] { return client.DeviceInput(1) == 0.0L; }));
  client.Step(10);
  EXPECT_TRUE(client.Status.empty());
}
