// zorval-tides mqtt's options, in both programs (zorval-tides and zorval-tides-mqtt).
#include "tools/tides/mqtt_command.h"

namespace zorval::tides {

MqttCommand addMqttCommand(CLI::App& app) {
  MqttCommand m;
  m.args = std::make_shared<MqttArguments>();
  MqttArguments& a = *m.args;
  CLI::App* c = app.add_subcommand(
      "mqtt", "Publish stations' tides to an MQTT broker as Home Assistant sensors (discovery), until SIGTERM or SIGINT.");
  m.command = c;
  c->add_option("--broker", a.broker, "The broker (default localhost:1883)")->type_name("HOST[:PORT]");
  c->add_option("--username", a.username, "The broker's user name")->type_name("NAME");
  c->add_option("--password-file", a.passwordFile, "The password: the first line of FILE (never on the command line)")
      ->type_name("FILE");
  c->add_flag("--tls", a.tls, "TLS to the broker (the system's certificate authorities unless --cafile)");
  c->add_option("--cafile", a.cafile, "The certificate authorities for TLS (implies --tls)")->type_name("FILE");
  c->add_option("--client-id", a.clientId, "The MQTT client id (default: one the library makes)")->type_name("ID");
  c->add_option("--topic-prefix", a.topicPrefix, "The feed's topics: PREFIX/<station>/... and PREFIX/status (default zorval)")
      ->type_name("PREFIX");
  c->add_option("--discovery-prefix", a.discoveryPrefix, "Home Assistant's discovery prefix (default homeassistant)")
      ->type_name("PREFIX");
  c->add_option("--id", a.ids, "A station by its source id (again for more)")->type_name("SOURCE_ID");
  c->add_option("--station", a.stations, "A station by name (again for more)")->type_name("TEXT");
  c->add_option("--near", a.nears, "The nearest tide station to a position (again for more)")->type_name("LAT,LON");
  c->add_option("--harmonics", a.harmonics, "A station of your own (JSON, the tide database's shape; again for more)")
      ->type_name("FILE");
  c->add_option("--datum", a.datum, "Heights above this datum (default each station's chart datum)")->type_name("NAME");
  c->add_option("--units", a.units, "ft or m for tides (default the station's own); kn or m/s for currents")->type_name("UNIT");
  c->add_option("--level", a.level, "Also the next time the water crosses H")->type_name("H");
  c->add_option("--nodal", a.nodal, "year or continuous: the node factors' convention (default each station's source's)")
      ->type_name("year|continuous");
  c->add_option("--interval", a.interval, "Seconds between the heights published (default 60)")->type_name("SECONDS");
  c->add_option("--data", a.data, "The catalogue folder")->type_name("DIR");
  c->add_option("--now", a.now, "")->group("");  // the tests' clock: starts at this UTC instant
  return m;
}

}  // namespace zorval::tides
